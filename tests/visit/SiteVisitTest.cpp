// Whole site visits against the simulated logger over a real pseudo-terminal: the
// RAW text a visit stores matches the simulator's recording, backloads append only
// new data, a restarted logger falls back to a full download, the notepad's sensor
// information drives the format, a cancel saves nothing, and the project options
// that switch steps off are honoured.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "support/QtApplication.h"
#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/link/SerialLoggerPort.h"
#include "visit/SiteVisitController.h"
#include "processing/RawFileReader.h"
#include "projects/PackedProjectArchive.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "projects/SiteFileNaming.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "tools/vestrel-sim/sim/SimRawExport.h"
#include "tools/vestrel-sim/sim/SimServer.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/FileUtils.h"
#include "util/HexUtils.h"
#include "util/StringUtils.h"

#include "SimVisitFixture.h"
#include "support/FileSizeLimit.h"

namespace {

class SiteVisit : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
};

TEST(SiteVisitSectors, OrderFollowsTheRing) {
    struct TCase {
        int First, Current, Total;
        std::vector<int> Order;
    } cases[] = {
        {1, 1, 1, {1}},
        {30, 2, 32, {30, 31, 1, 2}},
        {5, 7, 32, {5, 6, 7}},
        {3, 3, 4, {3}},
        {3, 2, 4, {3, 1, 2}},
        {1, 3, 4, {1, 2, 3}},
        {0, 3, 4, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSiteVisitController::SectorOrder(c.First, c.Current, c.Total), c.Order)
            << c.First << " " << c.Current << " " << c.Total;
}

// A visit stores the recording exactly, processes it, and files the site, its
// member files and the notepad under the default names.
TEST_F(SiteVisit, WholeVisitStoresTheRecordingAndSavesTheSite) {
    struct TCase {
        const char* Name;
        TSimModel Model;
        double Days;
        int Rate;
        int Sectors = 3, FirstSector = 1;
    } cases[] = {
        {"kb16", TSimModel::KB16, 2, 600},
        {"kb16wrapped", TSimModel::KB16, 60, 600},
        {"gvwrapped", TSimModel::GV, 40, 50},
        // A recording begun in sector 30 of 32 that has reached sector 2: the
        // sectors are read 30, 31, 1, 2 and joined in that order.
        {"gv30to2", TSimModel::GV, 36, 50, 32, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimScenario sc = Scenario(c.Model, c.Days);
        sc.SampleRateSec = c.Rate;
        sc.Sectors = c.Sectors;
        sc.FirstSector = c.FirstSector;
        TSimulator sim(sc);
        TSimLogger reference(sc);
        TVisitFixture f(sim, sc.IsGen2(), c.Name);
        auto visit = f.Controller();
        ASSERT_TRUE(visit->DownloadSiteFromLogger(0, 100)) << (f.Messages.Errors.empty() ? "" : f.Messages.Errors[0]);

        EXPECT_EQ(DataHex(f.Site.Files.Raw.Text()), DataHex(SimRecordingAsRaw(reference)));
        EXPECT_FALSE(f.Site.Files.Prn.Empty());
        const TDecodedLoggerHeader status = DecodedLoggerHeader(f.Site.Logger.StatusLoggerHeader);
        if (std::string(c.Name) == "gv30to2") {
            EXPECT_EQ(status.StartSector, 30);
            EXPECT_EQ(status.CurrentSector, 2);
            EXPECT_EQ(status.TotalSectors, 32);
        } else if (std::string(c.Name) == "gvwrapped") {
            // The ring came round: from the start sector to the last, then from 1.
            EXPECT_GT(status.StartSector, status.CurrentSector) << status.StartSector << " " << status.CurrentSector;
        } else if (std::string(c.Name) == "kb16wrapped") {
            EXPECT_GE(status.MemStartPointer, status.MemStopPointer);
        }
        const fs::path site = f.ProjectFolder / "SITE" / "Site_007_BRIDGE_Mar_10_2024.lsf";
        EXPECT_EQ(visit->LastSavedSiteFile, site.string()) << testing::PrintToString(f.Messages.Errors)
                                                           << testing::PrintToString(f.Messages.Infos);
        ASSERT_TRUE(fs::exists(site));
        EXPECT_TRUE(fs::exists(f.ProjectFolder / "RAW" / "Site_007_BRIDGE_Mar_10_2024.raw"));
        EXPECT_TRUE(fs::exists(f.ProjectFolder / "TXT" / "Site_007_BRIDGE_Mar_10_2024.prn"));
        EXPECT_TRUE(fs::exists(f.ProjectFolder / "NOTE" / "Site_007_BRIDGE_Mar_10_2024.pad"));
        TSiteDownload saved;
        saved.LoadFile(site.string());
        EXPECT_EQ(saved.Files.Raw.Text(), f.Site.Files.Raw.Text());
        EXPECT_FALSE(saved.Files.Fmt.Empty());

        // A second visit the same day gets the next default name.
        auto again = f.Controller();
        ASSERT_TRUE(again->DownloadSiteFromLogger(0, 100));
        EXPECT_EQ(again->LastSavedSiteFile, (f.ProjectFolder / "SITE" / "Site_007_BRIDGE_Mar_10_2024A.lsf").string());
    }
}

// The logger's description is the logger's to choose: one that walks up folders
// still gives files inside the project. The sensor format is stored whatever the
// temporary folder holds (here a leftover at the name the format once passed
// through, which no run can replace).
TEST_F(SiteVisit, HostileDescriptionAndStaleTemporaryFilesStayOutOfTheWay) {
    TSimScenario sc = Scenario(TSimModel::KB16, 2);
    sc.Description = "/../../../Z";
    TSimulator sim(sc);
    TVisitFixture f(sim, false, "hostile");
    fs::create_directories(f.Env.TempFolder / "TemporarySensorFmt.sff" / "stale");
    auto visit = f.Controller();
    ASSERT_TRUE(visit->DownloadSiteFromLogger(0, 100)) << testing::PrintToString(f.Messages.Errors);
    EXPECT_TRUE(f.Messages.Errors.empty()) << testing::PrintToString(f.Messages.Errors);

    const std::string base = "Site_007__.._.._.._Z_Mar_10_2024";
    const fs::path site = f.ProjectFolder / "SITE" / (base + ".lsf");
    EXPECT_EQ(visit->LastSavedSiteFile, site.string());
    ASSERT_TRUE(fs::exists(site));
    EXPECT_TRUE(fs::exists(f.ProjectFolder / "NOTE" / (base + ".pad")));
    // The members are named from the site's short name without its last extension.
    const std::string member = ExtractFileNameNoExt(base);
    EXPECT_TRUE(fs::exists(f.ProjectFolder / "RAW" / (member + ".raw")));
    EXPECT_TRUE(fs::exists(f.ProjectFolder / "TXT" / (member + ".prn")));
    for (const auto& entry : fs::recursive_directory_iterator(f.Root)) {
        const fs::path rel = fs::relative(entry.path(), f.Root);
        if (entry.is_regular_file())
            EXPECT_EQ(*rel.begin(), fs::path("Project")) << "written outside the project: " << rel;
        EXPECT_NE(entry.path().filename(), fs::path("Site_007_")) << rel;
    }

    TSiteDownload saved;
    saved.LoadFile(site.string());
    const std::string fmt = saved.Files.Fmt.Text();
    EXPECT_NE(fmt.find("[Sensor 1]"), std::string::npos) << fmt.substr(0, 200);
}

// Backloading twice: each later visit reads only what was recorded since the
// one before, and the joined text equals a full download of the same memory. A
// restarted logger is downloaded from the start, with the reason in the log.
TEST_F(SiteVisit, BackloadAppendsOnlyNewDataAndFallsBackAfterARestart) {
    for (TSimModel model : {TSimModel::KB16, TSimModel::GV}) {
        SCOPED_TRACE(model == TSimModel::KB16 ? "KB16" : "GV");
        TSimScenario sc = Scenario(model, 10);
        TSimulator sim(sc);
        TVisitFixture f(sim, sc.IsGen2(), model == TSimModel::KB16 ? "backkb16" : "backgv");
        f.Project.Options.BackLoadDataLogger = true;
        int64_t bytesRead = 0;
        f.CommandEvents.AtDownloadStart = [&](int size) { bytesRead += size; };
        ASSERT_TRUE(f.Controller()->DownloadSiteFromLogger(0, 100));
        const int64_t fullRead = bytesRead;

        for (int visit = 0; visit < 2; ++visit) {
            sim.Pause();
            sim.Logger().Advance(double(visit + 1) * 6 * 3600);  // six more hours each time
            TSimLogger reference = sim.Logger();
            sim.Resume();
            f.Reconnect(sim);
            bytesRead = 0;
            auto c = f.Controller();
            ASSERT_TRUE(c->DownloadSiteFromLogger(0, 100));
            EXPECT_TRUE(c->ErrorLog.empty()) << c->ErrorLog.front();
            EXPECT_EQ(DataHex(f.Site.Files.Raw.Text()), DataHex(SimRecordingAsRaw(reference)));
            EXPECT_LT(bytesRead, fullRead / 2) << "visit " << visit;
        }

        sim.Pause();
        sim.Logger().Restart();
        sim.Logger().Advance(15 * 3600);
        TSimLogger reference = sim.Logger();
        sim.Resume();
        f.Reconnect(sim);
        auto c = f.Controller();
        ASSERT_TRUE(c->DownloadSiteFromLogger(0, 100));
        ASSERT_EQ(c->ErrorLog.size(), 1u);
        EXPECT_EQ(c->ErrorLog[0].rfind("The site could not be backloaded.  The datalogger has been restarted.  "
                                       "The site is being downloaded from the very start of its recordings.  ",
                                       0),
                  0u)
            << c->ErrorLog[0];
        EXPECT_EQ(DataHex(f.Site.Files.Raw.Text()), DataHex(SimRecordingAsRaw(reference)));
    }
}

// A previous site file whose RAW header line is not a whole header gives no
// backload from guessed pointers: the visit fails with the file, the reason and the
// line, and leaves no RAW data; the previous file stays as it was.
TEST_F(SiteVisit, BackloadRefusesAPreviousRawWhoseHeaderLineIsBad) {
    struct TCase {
        const char* Name;
        std::string (*Damage)(const std::string& line);
        const char* Reason;
    } cases[] = {
        {"a stray digit", [](const std::string& l) { return l + "7"; },
         "There is a error in the raw file.  One of the 2 character Hex values is unpaired"},
        {"not hex", [](const std::string& l) { return l.substr(0, 90) + "G" + l.substr(91); },
         "Illegal character in hex string"},
        {"cut short", [](const std::string& l) { return l.substr(0, 300); },
         "A RAW header line is 160 or 320 hex digits; this one has 300."},
        {"fixture file",
         [](const std::string&) {
             return SplitLines(ReadFileText(ORVANE_TEST_DATA "/visit/previous_odd_header.raw"))[0];
         },
         "There is a error in the raw file.  One of the 2 character Hex values is unpaired"},
    };
    TSimScenario sc = Scenario(TSimModel::KB16, 10);
    TSimulator sim(sc);
    TVisitFixture f(sim, false, "badprevious");
    f.Project.Options.BackLoadDataLogger = true;
    ASSERT_TRUE(f.Controller()->DownloadSiteFromLogger(0, 100));
    ASSERT_EQ(f.Files("SITE").size(), 1u);
    const fs::path previousFile = f.Files("SITE")[0];
    TSiteDownload good;
    good.LoadFile(previousFile.string());
    TRawFileStrings goodRaw = SplitLines(good.Files.Raw.Text());
    ASSERT_EQ(goodRaw[0].size(), 320u);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRawFileStrings damagedRaw = goodRaw;
        if (std::string(c.Name) == "fixture file")
            damagedRaw = SplitLines(ReadFileText(ORVANE_TEST_DATA "/visit/previous_odd_header.raw"));
        damagedRaw[0] = c.Damage(goodRaw[0]);
        while (!damagedRaw.empty() && damagedRaw.back().empty()) damagedRaw.pop_back();
        TSiteDownload previous;
        previous.LoadFile(previousFile.string());
        previous.Files.Raw.SetText(JoinLines(damagedRaw));
        previous.SaveFile(previousFile.string());
        const std::string previousBytes = ReadFileText(previousFile);
        for (const fs::path& other : f.Files("SITE"))
            if (other != previousFile) fs::remove(other);
        for (const fs::path& raw : f.Files("RAW")) fs::remove(raw);

        f.Reconnect(sim);
        f.Messages.Errors.clear();
        auto visit = f.Controller();
        EXPECT_FALSE(visit->DownloadSiteFromLogger(0, 100));
        ASSERT_EQ(f.Messages.Errors.size(), 1u) << testing::PrintToString(visit->ErrorLog);
        EXPECT_EQ(f.Messages.Errors[0], "The site could not be backloaded: the RAW header line of " +
                                            previousFile.string() + " is refused (" + c.Reason + "): \"" +
                                            damagedRaw[0] + "\"");
        EXPECT_TRUE(f.Site.Files.Raw.Empty());
        EXPECT_TRUE(f.Files("RAW").empty());
        EXPECT_EQ(ReadFileText(previousFile), previousBytes);
    }
}

// Steps the project switches off, a call loop that was cancelled, a cancel in the
// middle of the data and a link lost in the middle of the data.
TEST_F(SiteVisit, OptionsCancelsAndFailures) {
    TSimScenario sc = Scenario(TSimModel::KB16, 10);
    TSimulator sim(sc);
    TVisitFixture f(sim, false, "options");
    const int& activity = f.LineEvents.ActivityReports;

    // A cancelled call-all-sites loop: nothing is said to the logger.
    f.State.CallingAllSites = f.State.CancelAllCalls = true;
    EXPECT_FALSE(f.Controller()->DownloadSiteFromLogger(0, 100));
    EXPECT_EQ(activity, 0);
    f.State.CallingAllSites = f.State.CancelAllCalls = false;

    // No notepad with the site: no notepad file, no notepad member.
    f.Project.Options.DownloadNotepadWithSiteFile = false;
    ASSERT_TRUE(f.Controller()->DownloadSiteFromLogger(0, 100));
    EXPECT_TRUE(f.Files("NOTE").empty());
    EXPECT_TRUE(f.Site.Files.Pad.Empty());
    EXPECT_EQ(f.Files("SITE").size(), 1u);

    // A cancel in the middle of the data: false, and no site, RAW or PRN file.
    {
        TCommunicationOperation operation(f.Logger.CommunicationProgress());
        bool cancelled = false;
        f.CommandEvents.AtDownloadProgress = [&](int total, int done) {
            if (!cancelled && !f.Logger.ReadingNotepad() && done > 0 && done < total) {
                cancelled = true;
                f.Logger.CommunicationProgress().Cancel();
            }
        };
        EXPECT_FALSE(f.Controller()->DownloadSiteFromLogger(0, 100));
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(f.Files("SITE").size(), 1u);
        EXPECT_EQ(f.Files("RAW").size(), 1u);
        EXPECT_EQ(f.Files("TXT").size(), 1u);
    }
    f.Logger.CommunicationProgress().SetMultipleDownloadsCanceled(false);

    // The link lost after a few blocks of data: the visit fails but the site is
    // saved with the part that was read, which decodes and processes.
    f.Logger.Framing().GlobalCOMTimeOut = 0.3;
    int blocks = 0;
    f.CommandEvents.AtDownloadProgress = [&](int, int) {
        if (!f.Logger.ReadingNotepad() && ++blocks == 4) sim.Pause();
    };
    auto c = f.Controller();
    EXPECT_FALSE(c->DownloadSiteFromLogger(0, 100));
    ASSERT_EQ(f.Files("SITE").size(), 2u);
    TSiteDownload saved;
    saved.LoadFile(c->LastSavedSiteFile);
    const std::string raw = saved.Files.Raw.Text();
    const std::string data = DataHex(raw);
    EXPECT_EQ(data.size(), 4u * 64 * 2) << raw.substr(0, 400);
    EXPECT_FALSE(saved.Files.Prn.Empty());
    const TDecodedLoggerHeader d = DecodedLoggerHeader(ReadRawHeaderLine(SplitLines(raw)[0]).Header);
    EXPECT_EQ(d.MemStopPointer, d.MemStartPointer + 4 * 64);
}

// Sensor information in the notepad is the format of the visit.
TEST_F(SiteVisit, NotepadSensorInformationDrivesTheFormat) {
    auto format = std::make_unique<TOrmSensorFormat>();
    ASSERT_TRUE(format->LoadSensorFmtFile(std::string(ORVANE_SOURCE_DIR) + "/data/Samples/default8Ch.sff", ""));
    format->Channel[2].Name = "NOTEPADTMP";
    TNotepadBlock block{};
    ASSERT_EQ(format->EncodeToNotepad(block), npOK);
    TSimScenario sc = Scenario(TSimModel::KB16, 2);
    sc.Notepad = BinToHex(block.data(), block.size());
    TSimulator sim(sc);
    TVisitFixture f(sim, false, "notepad");
    auto c = f.Controller();
    ASSERT_TRUE(c->DownloadSiteFromLogger(0, 100));
    EXPECT_TRUE(c->FormatFromNotepad);
    EXPECT_EQ(Trim(f.Format->Channel[2].Name), "NOTEPADTMP");
    EXPECT_NE(f.Site.Files.Fmt.Text().find("NOTEPADTMP"), std::string::npos);
}

// A format read from the logger's notepad is followed by the warnings for the
// dates that have passed (the visit's clock says 2024-03-10); a format taken
// from a file gives none.
TEST_F(SiteVisit, FormatFromTheNotepadWarnsAboutExpiredDates) {
    auto format = std::make_unique<TOrmSensorFormat>();
    ASSERT_TRUE(format->LoadSensorFmtFile(std::string(ORVANE_SOURCE_DIR) + "/data/Samples/default8Ch.sff", ""));
    format->CalibrationDate = "01/20";
    format->CalibrationExpires = true;
    format->AuxiliaryBatteryExpiry = "02/24";
    format->AuxiliaryBatteryExpires = true;
    format->MainBatteryExpiry = "01/19";  // passed, but not flagged to expire
    format->MemoryBatteryExpiry = "12/30";
    format->MemoryBatteryExpires = true;
    TNotepadBlock block{};
    ASSERT_EQ(format->EncodeToNotepad(block), npOK);
    for (bool inNotepad : {true, false}) {
        SCOPED_TRACE(inNotepad);
        TSimScenario sc = Scenario(TSimModel::KB16, 2);
        if (inNotepad) sc.Notepad = BinToHex(block.data(), block.size());
        TSimulator sim(sc);
        TVisitFixture f(sim, false, "expiry");
        auto c = f.Controller();
        ASSERT_TRUE(c->DownloadSiteFromLogger(0, 100));
        EXPECT_EQ(c->FormatFromNotepad, inNotepad);
        const std::vector<std::string> expected =
            inNotepad ? std::vector<std::string>{"You sensor calibration has expired. ",
                                                 "You auxiliary battery has expired. "}
                      : std::vector<std::string>{};
        EXPECT_EQ(f.Messages.Warnings, expected);
    }
}

// Two sites one after the other, as a command list's DOWNLOAD lines run them: the
// notepad of the first cannot be read (its sector cannot be selected); the second
// site's notepad is read all the same.
TEST_F(SiteVisit, NotepadFailureAtOneSiteDoesNotSkipTheNextSitesNotepad) {
    TSimScenario sc = Scenario(TSimModel::GV, 2);
    sc.Notepad = std::string(2 * 512, '4');  // "DDD..."
    TSimulator sim(sc);
    TVisitFixture f(sim, true, "twosites");
    f.Logger.Framing().MaxXORRetries = 0;
    auto c = f.Controller();
    f.Logger.NotepadSector = 9;  // the logger has 4 sectors: refused
    c->DownloadSiteFromLogger(0, 100);
    EXPECT_TRUE(f.State.SiteDownloadTerminated);
    EXPECT_TRUE(f.Site.Files.Pad.Empty());
    ASSERT_FALSE(f.Messages.Errors.empty());
    EXPECT_EQ(f.Messages.Errors[0], "There was a communications error trying to read the notepad from the datalogger.");

    f.Logger.NotepadSector = 0;
    f.Messages.Errors.clear();
    ASSERT_TRUE(c->DownloadSiteFromLogger(0, 100)) << testing::PrintToString(f.Messages.Errors);
    EXPECT_FALSE(f.State.SiteDownloadTerminated);
    EXPECT_EQ(f.Site.Files.Pad.Text().substr(0, 4), "DDDD");
}

// Complete memory transfers: one memory as a dump from address 0, and every
// sector of a generation-2 logger packed into one archive.
TEST_F(SiteVisit, CompleteMemoryTransfers) {
    {
        TSimScenario sc = Scenario(TSimModel::KB16, 2);
        TSimulator sim(sc);
        TSimLogger reference(sc);
        TVisitFixture f(sim, false, "cmt");
        auto c = f.Controller();
        ASSERT_TRUE(c->DoCompleteMemoryTransfer(ms64kB)) << testing::PrintToString(f.Messages.Errors);
        const fs::path file = f.ProjectFolder / "CMT" / "Site_007_BRIDGE_Mar_10_2024.cmt";
        ASSERT_TRUE(fs::exists(file));
        const std::vector<std::string> lines = SplitLines(ReadFileText(file));
        ASSERT_GE(lines.size(), size_t(sc.MaxRAM() / 64));
        // Past the header block the dump is the memory itself.
        std::string dump;
        for (size_t i = 3; i < size_t(sc.MaxRAM() / 64); ++i) dump += lines[i];
        EXPECT_EQ(dump, BinToHex(reference.ReadMemory(192, sc.MaxRAM() / 64 * 64 - 192)));
        EXPECT_EQ(f.Messages.Infos.back(), "Complete memory transfer complete.");
    }
    {
        TSimScenario sc = Scenario(TSimModel::GV, 2);
        TSimulator sim(sc);
        TVisitFixture f(sim, true, "cmtall");
        auto c = f.Controller();
        ASSERT_TRUE(c->DoCompleteMemoryTransferAllSectors(msAutomatic)) << testing::PrintToString(f.Messages.Errors);
        const std::string base = "Site_007_BRIDGE_Mar_10_2024";
        const fs::path zip = f.ProjectFolder / "CMT" / (base + "_All_Sectors.zip");
        ASSERT_TRUE(fs::exists(zip));
        std::vector<std::string> entries = PackedProjectEntries(zip);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{base + "_Sector_1.cmt", base + "_Sector_2.cmt",
                                                     base + "_Sector_3.cmt"}));
        EXPECT_FALSE(f.State.DoPartialMemoryDownload);
        EXPECT_FALSE(f.Project.Options.SuppressAllMessages);
    }
}

// One site per sector: each sector's visit is saved under its own sector name,
// and the partial-download choice and message switch are as they were after.
// A dump the disk cannot take reaches the user as an error with the file and the
// system's reason after the transfer's own text, for one memory and for sectors.
TEST_F(SiteVisit, CompleteMemoryTransferThatCannotBeSavedSaysWhy) {
    const std::string failed = "A complete memorey transfer could not be downloaded. Cannot write \"";
    {
        TSimScenario sc = Scenario(TSimModel::KB16, 2);
        TSimulator sim(sc);
        TVisitFixture f(sim, false, "cmtfull");
        auto c = f.Controller();
        bool ok = true;
        {
            TFileSizeLimit limit(4096);
            ASSERT_TRUE(limit.Set());
            ok = c->DoCompleteMemoryTransfer(ms64kB);
        }
        EXPECT_FALSE(ok);
        const fs::path file = f.ProjectFolder / "CMT" / "Site_007_BRIDGE_Mar_10_2024.cmt";
        EXPECT_EQ(f.Messages.Errors, std::vector<std::string>{failed + file.string() + "\": File too large"});
        EXPECT_FALSE(fs::exists(file));
    }
    {
        TSimScenario sc = Scenario(TSimModel::GV, 2);
        TSimulator sim(sc);
        TVisitFixture f(sim, true, "cmtallfull");
        auto c = f.Controller();
        bool ok = true;
        {
            TFileSizeLimit limit(4096);
            ASSERT_TRUE(limit.Set());
            ok = c->DoCompleteMemoryTransferAllSectors(msAutomatic);
        }
        EXPECT_FALSE(ok);
        const fs::path file = f.ProjectFolder / "CMT" / "Site_007_BRIDGE_Mar_10_2024_Sector_1.cmt";
        ASSERT_FALSE(f.Messages.Errors.empty());
        EXPECT_EQ(f.Messages.Errors[0], failed + file.string() + "\": File too large");
    }
}

TEST_F(SiteVisit, AllSectorsPartialTransfer) {
    TSimScenario sc = Scenario(TSimModel::GV, 40);
    sc.SampleRateSec = 120;  // two sectors of recording
    TSimulator sim(sc);
    TVisitFixture f(sim, true, "allsectors");
    auto c = f.Controller();
    c->AllSectorsPartialMemoryTransfer(0);
    EXPECT_TRUE(fs::exists(f.ProjectFolder / "SITE" / "Site_007_BRIDGE_Sector_1_Mar_10_2024.lsf"));
    EXPECT_TRUE(fs::exists(f.ProjectFolder / "SITE" / "Site_007_BRIDGE_Sector_2_Mar_10_2024.lsf"));
    TSiteDownload first;
    first.LoadFile((f.ProjectFolder / "SITE" / "Site_007_BRIDGE_Sector_1_Mar_10_2024.lsf").string());
    EXPECT_GT(DataHex(first.Files.Raw.Text()).size(), 60000u * 2);
    EXPECT_FALSE(f.State.DoPartialMemoryDownload);
    EXPECT_FALSE(f.Project.Options.SuppressAllMessages);
    EXPECT_EQ(f.Messages.Infos.back(), "Download of all sectors complete");
}

// A multiplexed logger: the visit reads headers until both banks were seen, and
// the site keeps one header of each bank.
TEST_F(SiteVisit, MultiplexedLoggerShowsBothBanks) {
    TSimScenario sc = Scenario(TSimModel::KB16, 2);
    sc.Multiplexed = true;
    TSimulator sim(sc);
    TVisitFixture f(sim, false, "mux");
    int questions = 0;
    f.Prompt.SetListener([&](const std::string&, const std::string&) { ++questions; });
    ASSERT_TRUE(f.Controller()->DownloadSiteFromLogger(0, 100));
    EXPECT_EQ(questions, 0);
    const TDecodedLoggerHeader first = DecodedLoggerHeader(f.Site.Logger.FirstMonitorHeader);
    const TDecodedLoggerHeader second = DecodedLoggerHeader(f.Site.Logger.SecondMonitorHeader);
    EXPECT_GT(first.ReadingsPerWakeup, 1);
    EXPECT_NE(first.ParallelReading[1], second.ParallelReading[1]);
}

// Every default name taken and an unattended prompt that can only propose a
// taken name: the visit ends without a site file instead of asking for ever, and
// the download stays in memory.
TEST_F(SiteVisit, EveryDefaultNameTaken) {
    TSimScenario sc = Scenario(TSimModel::KB16, 2);
    TSimulator sim(sc);
    TVisitFixture f(sim, false, "taken");
    fs::create_directories(f.ProjectFolder / "SITE");
    for (int i = 0; i <= 702; ++i)
        std::ofstream(f.ProjectFolder / "SITE" / ("Site_007_BRIDGE_Mar_10_2024" + SiteNameSuffix(i) + ".lsf"));
    auto c = f.Controller();
    EXPECT_TRUE(c->DownloadSiteFromLogger(0, 100));
    EXPECT_EQ(c->LastSavedSiteFile, "");
    EXPECT_EQ(f.Files("SITE").size(), 703u);
    EXPECT_FALSE(f.Site.Files.Raw.Empty());
    ASSERT_FALSE(f.Messages.Infos.empty());
    EXPECT_EQ(f.Messages.Infos[0].rfind("Orvane could not create a site file using its default naming structure", 0), 0u);
}

// "Retrieve data from logger": the data only, filed under the RAW name the
// user confirms (here the proposed one); no site file.
TEST_F(SiteVisit, RetrieveDataOnly) {
    TSimScenario sc = Scenario(TSimModel::KB16, 2);
    TSimulator sim(sc);
    TSimLogger reference(sc);
    TVisitFixture f(sim, false, "retrieve");
    ASSERT_TRUE(f.Controller()->RetrieveDataFromLogger());
    const fs::path raw = f.ProjectFolder / "RAW" / "Site_007_BRIDGE_Mar_10_2024_DATA.raw";
    ASSERT_TRUE(fs::exists(raw));
    EXPECT_EQ(DataHex(ReadFileText(raw)), DataHex(SimRecordingAsRaw(reference)));
    EXPECT_TRUE(fs::exists(f.ProjectFolder / "TXT" / "Site_007_BRIDGE_Mar_10_2024_DATA.prn"));
    EXPECT_TRUE(f.Files("SITE").empty());
}

}  // namespace
