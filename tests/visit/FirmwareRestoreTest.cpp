// The whole firmware update against the simulated logger on a pseudo-terminal:
// status, notepad and sensor information are read, the boot loader is woken, the
// outside programmer (a small script here) is run while the port is free, and the
// configuration, notepad and sensors are written back into the freshly flashed
// logger before it is restarted. A KB16 logger, a declined confirmation and a
// programmer that reports errors leave the logger as it is.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GvSensorNotepads.h"
#include "SimVisitFixture.h"
#include "VisitTestSupport.h"
#include "visit/FirmwareUpdate.h"
#include "util/HexUtils.h"

namespace {

// The link of the update. Closing it frees the port for the programmer; when the
// update opens it again after that, the programmer has done its work and the
// logger answers as a factory-fresh one (other configuration, empty notepad, the
// recording under the old settings gone) until the update writes its settings back.
class TFlashingConnection : public TVisitConnection {
public:
    TFlashingConnection(TSimulator& sim, TVisitFixture& fixture, TSimScenario fresh)
        : FSim(sim), FFixture(fixture), FFresh(std::move(fresh)) {}
    bool ConnectIfNeeded() override {
        if (!Open) {
            if (!Flashed) FSim.Logger() = TSimLogger(FFresh);
            Flashed = true;
            FSim.Resume();
            FFixture.Reconnect(FSim);
            Open = true;
        }
        return true;
    }
    void DisconnectIfNeeded() override {
        if (!Open) return;
        FFixture.Port->Close();
        FSim.Pause();
        Open = false;
    }
    bool Open = true;
    bool Flashed = false;

private:
    TSimulator& FSim;
    TVisitFixture& FFixture;
    TSimScenario FFresh;
};

// Header bytes the configuration write sets (unit number and description, the
// programming blocks), without the live values the logger lays over them.
TBytes ProgrammedBytes(const TBytes& header) {
    static const std::pair<size_t, size_t> ranges[] = {{0, 12}, {16, 31}, {64, 65}, {67, 92}, {96, 106}};
    TBytes out;
    for (const auto& [from, to] : ranges)
        for (size_t i = from; i < to && i < header.size(); ++i) out.push_back(header[i]);
    return out;
}

class FirmwareRestore : public testing::Test {
protected:
    void SetUp() override { EnsureQtApplication(); }
};

TEST_F(FirmwareRestore, WholeUpdate) {
    const TGvSensorNotepads sensors;
    ASSERT_FALSE(HasFailure());
    TBytes pad0(512, 0x20);
    const std::string note = "North abutment, cable 3 spliced 2023";
    std::copy(note.begin(), note.end(), pad0.begin());
    const std::string withSensors = sensors.BehindNotepad0(pad0);
    const std::string withoutSensors = BinToHex(pad0.data(), pad0.size());

    enum TOutcome { oRestored, oKB16Refused, oProgrammerFailed, oDeclined };
    struct TCase {
        const char* Name;
        TSimModel Model;
        std::string Notepad;
        std::string ProgrammerError;
        bool Confirm;
        TOutcome Outcome;
    } cases[] = {
        {"gv-sensors", TSimModel::GV, withSensors, "", true, oRestored},
        {"gv-nosensors", TSimModel::GV, withoutSensors, "", true, oRestored},
        {"kb16", TSimModel::KB16, withoutSensors, "", true, oKB16Refused},
        {"programmer-fails", TSimModel::GV, withSensors, "verify failed at 0xE000", true, oProgrammerFailed},
        {"declined", TSimModel::GV, withSensors, "", false, oDeclined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimScenario sc = Scenario(c.Model, 2);
        sc.SampleRateSec = 120;
        sc.Notepad = c.Notepad;
        TSimScenario fresh = sc;
        fresh.UnitNumber = 1;
        fresh.Description = "SIMULATOR";
        fresh.SampleRateSec = 60;
        fresh.Channels = {1};
        fresh.Notepad.clear();
        const bool sensorInfo = c.Notepad == withSensors;
        const TSimLogger reference(sc);
        const TBytes before = reference.LiveHeader();
        const TBytes notepadBefore = reference.Notepad();
        ASSERT_NE(ProgrammedBytes(TSimLogger(fresh).LiveHeader()), ProgrammedBytes(before));

        TSimulator sim(sc);
        TVisitFixture f(sim, sc.IsGen2(), std::string("firmware-") + c.Name);
        const fs::path programmer = f.Root / "programmer";
        std::ofstream(programmer) << "#!/bin/sh\necho \"$@\"\n"
                                  << (c.ProgrammerError.empty() ? "" : "echo " + c.ProgrammerError + " >&2\n");
        fs::permissions(programmer, fs::perms::owner_all);
        const fs::path image = f.Root / "logger.s19";
        std::ofstream(image) << "S00600004844521B\n";

        TFlashingConnection connection(sim, f, fresh);
        int confirmations = 0;
        f.Prompt.YesNo = [&](const TQuestion& q) -> std::optional<bool> {
            if (q.Text != FirmwareChangeQuestion) return std::nullopt;
            ++confirmations;
            return c.Confirm;
        };
        // What the logger is told from here on.
        f.LineEvents = TRecordingLinkObserver();
        f.CommandEvents = TRecordingCommandObserver();
        const int& headerWrites = f.CommandEvents.ExtendedHeaderWrites;
        const int& restarts = f.CommandEvents.Restarts;
        const int& lineActivity = f.LineEvents.ActivityReports;
        const std::vector<TBytes>& notepadWrites = f.CommandEvents.DataWrites;

        TFirmwareSettings settings;
        settings.ProgrammerPath = programmer.string();
        TFirmwareUpdater updater(f.Logger, connection, f.Prompt, f.Messages, settings);
        const std::string pty = sim.PtyPath();
        updater.AddressText = pty;
        updater.FirmwareFileName = image.string();
        auto visit = f.Controller();
        const auto sleptBefore = f.Time.Clock().Slept();
        const bool ok = updater.UpdateFirmwareWithRestore(*visit);
        // A flash the programmer finished is followed by the settings' pause before
        // the logger is spoken to again (taken in simulated time here).
        if (c.Outcome == oRestored) {
            EXPECT_GE(f.Time.Clock().Slept() - sleptBefore, std::chrono::milliseconds(settings.SettleMs));
        }

        EXPECT_EQ(ok, c.Outcome == oRestored) << testing::PrintToString(f.Messages.Errors) << updater.Output;
        EXPECT_EQ(confirmations, 1);
        if (c.Outcome != oDeclined) {
            EXPECT_FALSE(connection.Open) << "the link is closed after the update";
        }
        EXPECT_EQ(connection.Flashed, c.Outcome == oRestored);
        sim.Pause();
        const TSimLogger& logger = sim.Logger();

        switch (c.Outcome) {
            case oRestored: {
                EXPECT_TRUE(f.Messages.Errors.empty()) << testing::PrintToString(f.Messages.Errors);
                EXPECT_EQ(updater.Output.substr(0, updater.Output.find('\n') + 1),
                          pty + "! 115200 " + image.string() + "\n");
                EXPECT_EQ(updater.HadSensorInformation, sensorInfo);
                // The flashed logger holds the configuration it had before.
                EXPECT_EQ(BinToHex(ProgrammedBytes(logger.LiveHeader())), BinToHex(ProgrammedBytes(before)));
                EXPECT_GT(headerWrites, 0);
                // The notepad written back first, then (only with sensor
                // information) the three sensor notepads.
                ASSERT_EQ(notepadWrites.size(), sensorInfo ? 128u : 32u);
                TBytes written;
                for (const TBytes& block : notepadWrites) written.insert(written.end(), block.begin(), block.end());
                EXPECT_EQ(BinToHex(TBytes(written.begin(), written.begin() + 512)), BinToHex(pad0));
                if (sensorInfo) {
                    // Kept in the processor's memory, so the restart keeps it.
                    EXPECT_EQ(BinToHex(TBytes(logger.Notepad().begin(), logger.Notepad().begin() + 512)),
                              BinToHex(pad0));
                    TNotepadBlock n1{}, n2{}, n3{};
                    std::copy_n(logger.Notepad().begin() + 512, 512, n1.begin());
                    std::copy_n(logger.Notepad().begin() + 1024, 512, n2.begin());
                    std::copy_n(logger.Notepad().begin() + 1536, 512, n3.begin());
                    TOrmSensorFormat back;
                    ASSERT_EQ(back.DecodeFrom3Notepads(n1, n2, n3), npOK);
                    EXPECT_EQ(Trim(back.Channel[3].Name), "PIERTEMP");
                }
                // Restarted: the recording begins afresh under the restored settings.
                EXPECT_EQ(restarts, 1);
                const TBytes live = logger.LiveHeader();
                TLoggerHeader header{};
                std::copy_n(live.begin(), header.size(), header.begin());
                const TDecodedLoggerHeader now = DecodedLoggerHeader(header);
                EXPECT_EQ(now.StartSector, now.CurrentSector);
                EXPECT_LT(now.MemStopPointer - now.MemStartPointer, 64)
                    << now.MemStartPointer << " " << now.MemStopPointer;
                break;
            }
            case oKB16Refused:
                EXPECT_EQ(f.Messages.Errors,
                          std::vector<std::string>{"The firware of your data logger can not be upgraded this way."});
                EXPECT_EQ(updater.Output, "");
                break;
            case oProgrammerFailed:
                EXPECT_NE(updater.Output.find(c.ProgrammerError), std::string::npos) << updater.Output;
                EXPECT_EQ(updater.HadSensorInformation, sensorInfo);
                break;
            case oDeclined:
                EXPECT_EQ(lineActivity, 0);
                break;
        }
        if (c.Outcome != oRestored) {
            // Nothing written and no restart.
            EXPECT_EQ(headerWrites, 0);
            EXPECT_TRUE(notepadWrites.empty());
            EXPECT_EQ(restarts, 0);
            EXPECT_EQ(BinToHex(ProgrammedBytes(logger.LiveHeader())), BinToHex(ProgrammedBytes(before)));
            EXPECT_EQ(logger.Notepad(), notepadBefore);
        }
    }
}

}  // namespace
