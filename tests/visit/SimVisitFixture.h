#pragma once
// Whole visits against the simulated logger: the simulator served on a real
// pseudo-terminal from a thread, a scratch project with the logger on that
// terminal, and a prompt whose yes/no answers a test can choose.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "visit/SiteVisitController.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "support/RecordingObservers.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/Clock.h"
#include "util/DateTimeUtils.h"
#include "util/StringUtils.h"

namespace fs = std::filesystem;

// The policy's answers, except for yes/no questions the test answers itself
// (YesNo returning a value). Every yes/no question and save dialog is recorded.
class TAnsweringPrompt : public TPolicyPrompt {
public:
    std::function<std::optional<bool>(const TQuestion&)> YesNo;
    std::vector<std::string> Questions;
    std::vector<TFileNameRequest> SaveRequests;
    bool AskYesNo(const TQuestion& question) override {
        Questions.push_back(question.Text);
        if (YesNo)
            if (std::optional<bool> a = YesNo(question)) return *a;
        return TPolicyPrompt::AskYesNo(question);
    }
    std::optional<std::string> AskSaveFileName(const TFileNameRequest& request) override {
        SaveRequests.push_back(request);
        return TPolicyPrompt::AskSaveFileName(request);
    }
};

// The simulator on a pseudo-terminal, served from a thread (a resumed simulator
// has a new terminal).
class TSimulator : public TSimServerThread {
public:
    explicit TSimulator(const TSimScenario& sc) : TSimServerThread(sc, PtyOnly()) {}

private:
    static TSimServerOptions PtyOnly() {
        TSimServerOptions o;
        o.Pty = true;
        return o;
    }
};

// A fixed clock and a sample rate that adds no record while a test runs.
inline TSimScenario Scenario(TSimModel model, double days) {
    TSimScenario sc;
    sc.Model = model;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = days;
    sc.SampleRateSec = 600;
    sc.MemoryKB = 32;
    sc.Sectors = 4;
    sc.UnitNumber = 7;
    sc.Description = "BRIDGE";
    return sc;
}

class TCountingMessages : public TMessageSink {
public:
    void DisplayError(const std::string& t) override { Errors.push_back(t); }
    void DisplayWarning(const std::string& t) override { Warnings.push_back(t); }
    void DisplayInfo(const std::string& t) override { Infos.push_back(t); }
    std::vector<std::string> Errors, Warnings, Infos;
};

// Data bytes of a RAW text as hex, whatever the line lengths at sector seams,
// without the trailing "F" padding.
inline std::string DataHex(const std::string& raw) {
    std::vector<std::string> lines = SplitLines(raw);
    std::string hex;
    for (size_t i = 1; i < lines.size(); ++i) hex += Trim(lines[i]);
    while (!hex.empty() && hex.back() == 'F') hex.pop_back();
    return hex;
}

// One program side: a scratch project, the logger on the simulator's terminal and
// a controller over them.
class TVisitFixture {
public:
    TVisitFixture(TSimulator& sim, bool gen2, const std::string& name)
        // A fast line: behind every acknowledgement the link listens for a refusal
        // only as long as the frame takes on the wire plus its margin.
        : Link(sim, slPty, gen2 ? lgGen2 : lgGen1, 115200) {
        Root = fs::temp_directory_path() / ("orvane-visit-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(Root);
        ProjectFolder = Root / "Project";
        CreateProjectTree(ProjectFolder);
        Env.ProgramFolder = fs::path(ORVANE_SOURCE_DIR) / "data";
        Env.DocumentsFolder = Root / "Documents";
        Env.TempFolder = Root / "Temp";
        fs::create_directories(Env.TempFolder);
        Project.Name = "Visit";
        Project.BaseFolder = ProjectFolder.string();
        const fs::path samples = fs::path(ORVANE_SOURCE_DIR) / "data" / "Samples";
        Project.Options.DefaultFormatFile = (samples / "default8Ch.sff").string();
        Project.Options.DefaultMultiplexedFormatFile = (samples / "default16Ch.sff").string();
        Project.Options.DefaultGVFormatFile = (samples / "defaultGV.sff").string();
        Project.Options.DefaultGZFormatFile = (samples / "defaultGZ.sff").string();
        Project.Options.SavePDFFile = false;
        Logger.Framing().GlobalCOMTimeOut = 1;
        Logger.Framing().SetObserver(&LineEvents);
        Logger.SetObserver(&CommandEvents);
        Format = std::make_unique<TOrmSensorFormat>();
        State.CurrentProject = &Project;
        State.CurrentSiteDownload = &Site;
    }
    // After the simulator was resumed on a new terminal.
    void Reconnect(TSimulator& sim) { Link.Reconnect(sim); }
    ~TVisitFixture() {
        Port->Close();
        fs::remove_all(Root);
    }

    std::unique_ptr<TSiteVisitController> Controller() {
        auto c = std::make_unique<TSiteVisitController>(TSiteVisitContext{
            Logger, State, Project, ProjectFolder, Env, Site, *Format, Units, Prompt, Messages});
        c->ClockSettleMs = 0;
        c->Now = [] { return EncodeDateTime(2024, 3, 10, 12, 30, 0, 0); };
        return c;
    }
    std::vector<fs::path> Files(const std::string& folder) {
        std::vector<fs::path> out;
        if (fs::exists(ProjectFolder / folder))
            for (auto& e : fs::directory_iterator(ProjectFolder / folder)) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The program's pauses are taken in simulated time; the bytes still cross the
    // simulator's real terminal.
    TSimulatedTime Time;
    // What the line and the commands reported (they outlive the logger).
    TRecordingLinkObserver LineEvents;
    TRecordingCommandObserver CommandEvents;
    TSimLink Link;  // the logger on the simulator's terminal
    TLoggerHWInterface& Logger = Link.Logger;
    std::unique_ptr<TLoggerPort>& Port = Link.Port;
    fs::path Root, ProjectFolder;
    TProjectEnvironment Env;
    TVestrelProject Project;
    TApplicationState State;
    TSiteDownload Site;
    std::unique_ptr<TOrmSensorFormat> Format;
    TUnits Units;
    TAnsweringPrompt Prompt;
    TCountingMessages Messages;
};
