#pragma once
// Observers for tests: each records what it was told and can run a step of the
// test at a report (a cancel at a chosen block, a look at the state just then).
// Declare one before the logger it is set on, so that it outlives the logger.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "logger/link/ComErrorQuestions.h"
#include "logger/link/CommandObserver.h"
#include "logger/link/LinkObserver.h"

class TRecordingLinkObserver : public TLinkObserver {
public:
    struct TStatistics {
        int Failures, TimeOuts, XORFailures, QuestionMarks;
        bool operator==(const TStatistics&) const = default;
    };

    int Beeps = 0;
    int GlobalTimeOuts = 0;
    int ActivityReports = 0;
    size_t BytesSent = 0;
    size_t BytesReceived = 0;
    std::string TalkLog;
    std::vector<TStatistics> Statistics;

    void OnLineActivity(bool Sending, size_t Count) override {
        ++ActivityReports;
        (Sending ? BytesSent : BytesReceived) += Count;
    }
    void OnBeep() override { ++Beeps; }
    void OnTalkLog(const std::string& text) override { TalkLog += text; }
    void OnTalkStatistics(int Failures, int TimeOuts, int XORFailures, int QuestionMarks) override {
        Statistics.push_back({Failures, TimeOuts, XORFailures, QuestionMarks});
    }
    void OnGlobalTimeOut() override { ++GlobalTimeOuts; }
};

class TRecordingCommandObserver : public TCommandObserver {
public:
    std::vector<int> DownloadStarts;
    std::vector<std::pair<int, int>> DownloadProgress;
    int DownloadStops = 0;
    int MemReads = 0;
    std::vector<std::pair<int, int>> ExtendedHeaderReads;
    int ExtendedHeaderWrites = 0;
    std::vector<TBytes> ClockWrites;
    std::vector<TBytes> DataWrites;
    int Restarts = 0;

    // Steps of the test, run after the report is recorded.
    std::function<void(int DownloadSize)> AtDownloadStart;
    std::function<void(int DownloadSize, int Progress)> AtDownloadProgress;
    std::function<void(int StartAddr, int StopAddr, const TBytes& Data)> AtMemRead;
    std::function<void(int Progress, int MaxProgress)> AtExtendedHeaderRead;

    void OnMemDownloadStart(int DownloadSize) override {
        DownloadStarts.push_back(DownloadSize);
        if (AtDownloadStart) AtDownloadStart(DownloadSize);
    }
    void OnMemDownloadProgress(int DownloadSize, int Progress) override {
        DownloadProgress.emplace_back(DownloadSize, Progress);
        if (AtDownloadProgress) AtDownloadProgress(DownloadSize, Progress);
    }
    void OnMemDownloadStop() override { ++DownloadStops; }
    void OnMemRead(int StartAddr, int StopAddr, const TBytes& Data) override {
        ++MemReads;
        if (AtMemRead) AtMemRead(StartAddr, StopAddr, Data);
    }
    void OnExtendedHeaderRead(int Progress, int MaxProgress) override {
        ExtendedHeaderReads.emplace_back(Progress, MaxProgress);
        if (AtExtendedHeaderRead) AtExtendedHeaderRead(Progress, MaxProgress);
    }
    void OnExtendedHeaderWrite(int, int) override { ++ExtendedHeaderWrites; }
    void OnWriteClock(const TBytes& Data) override { ClockWrites.push_back(Data); }
    void OnDataWrite(const TBytes& Data) override { DataWrites.push_back(Data); }
    void OnRestart() override { ++Restarts; }
};

// Retry questions answered by the test (no retry unless Retry says so), and the
// final reports kept.
class TRecordingComErrorQuestions : public TComErrorQuestions {
public:
    std::vector<std::string> Asked;
    std::vector<std::string> Displayed;
    std::function<bool(const std::string& FirstSentence)> Retry;

    bool ShouldRetryOnComError(const std::string& FirstSentence) override {
        Asked.push_back(FirstSentence);
        return Retry && Retry(FirstSentence);
    }
    void DisplayComError(const std::string& FirstSentence) override {
        Displayed.push_back(FirstSentence);
    }
};
