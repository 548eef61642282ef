#pragma once
// Looking for a logger on the serial ports: one worker per port opens it at
// 4800 baud, raises RTS and waits for the logger's "*" prompt within the time-out.
// A coordinator thread runs the workers (a bounded number at a time), stops the
// others as soon as one port answers, and reports the result through small
// shared flag objects that its creator polls.
//
//   TFindLoggerComNumber search({"COM3", "/dev/ttyUSB0"}, 3000);
//   search.Start();
//   while (search.Result() == 0) { ...; if (userCancelled) search.Cancel(); }
//   search.WaitUntilComplete();
//   if (search.Result() > 0) use search.FoundPortName();
//
// Results: > 0 found (the COM number of the port, or 1 for a device path
// without one); -1 every port timed out; -2 cancelled; 0 while running.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

constexpr int psRunning = 0;
constexpr int psTimedOut = -1;
constexpr int psCancelled = -2;

// Shared flags: one small heap object each, owned jointly by a thread and its creator.
struct TFoundLogger { std::atomic<bool> Value{false}; };
struct TTimedOut { std::atomic<bool> Value{false}; };
struct TCanceled { std::atomic<bool> Value{false}; };
struct TAllThreadsComplete { std::atomic<bool> Value{false}; };
struct TComNumber { std::atomic<int> Value{0}; };
struct TTimeOutInms { std::atomic<int> Value{0}; };

// Tests one port; Run() blocks until "*" came, the time-out passed or the
// cancel flag was set. A port that cannot be opened counts as timed out at once;
// one whose test raised an exception too, and Error() then holds its text.
class TTestComPortForLogger {
public:
    TTestComPortForLogger(std::string portName, std::shared_ptr<TFoundLogger> found,
                          std::shared_ptr<TTimedOut> timedOut, std::shared_ptr<TCanceled> cancel,
                          int timeOutMs);
    void Run();
    const std::string& PortName() const { return FPortName; }
    // The text of the exception that ended the test; empty when none did. Read
    // it once Run has returned.
    const std::string& Error() const { return FError; }

private:
    std::string FPortName;
    std::shared_ptr<TFoundLogger> FFound;
    std::shared_ptr<TTimedOut> FTimedOut;
    std::shared_ptr<TCanceled> FCancel;
    int FTimeOutMs;
    std::string FError;
};

class TFindLoggerComNumber {
public:
    // `portNames`: "COMn" names or device paths. At most `maxConcurrent` ports
    // are tested at once; every port gets the same time-out.
    TFindLoggerComNumber(std::vector<std::string> portNames, int timeOutMs, int maxConcurrent = 32);
    ~TFindLoggerComNumber();  // cancels and waits
    TFindLoggerComNumber(const TFindLoggerComNumber&) = delete;
    TFindLoggerComNumber& operator=(const TFindLoggerComNumber&) = delete;

    void Start();
    void Cancel();
    int Result() const { return FDataLoggerOn->Value; }
    // The port that answered (valid once Result() > 0).
    std::string FoundPortName() const;
    bool AllThreadsComplete() const { return FComplete->Value; }
    void WaitUntilComplete();
    // After WaitUntilComplete: "<port>: <reason>" for each port whose test raised
    // an exception (it counted as timed out).
    const std::vector<std::string>& Errors() const { return FErrors; }

    // "COM1" ... "COM256", the deep search's list.
    static std::vector<std::string> AllPossiblePorts();

private:
    void Coordinate();

    std::vector<std::string> FPortNames;
    int FTimeOutMs;
    int FMaxConcurrent;
    std::shared_ptr<TCanceled> FCancel;
    std::shared_ptr<TComNumber> FDataLoggerOn;
    std::shared_ptr<TAllThreadsComplete> FComplete;
    std::atomic<int> FFoundIndex{-1};
    std::vector<std::string> FErrors;
    std::thread FThread;
};
