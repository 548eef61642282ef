// The recovery transfer ("64k  complete memory transfer No Header"): the whole
// memory as a dump into a RAW file whose default name is the recovery name of the
// day in the RAW folder, with a letter suffix when that name is taken.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "SimVisitFixture.h"
#include "VisitTestSupport.h"
#include "projects/SiteFileNaming.h"
#include "tools/vestrel-sim/sim/SimLogger.h"
#include "util/FileUtils.h"
#include "util/HexUtils.h"

namespace {

TEST(RecoveryTransfer, DumpUnderTheRecoveryName) {
    EnsureQtApplication();
    const std::string base = "Site_001_Recovery_Mar_10_2024";
    struct TCase {
        const char* Name;
        int Taken;  // default names already taken: base, baseA, ...
        bool SingleLogger;
        std::string Expected;  // the file written, "" for none
    } cases[] = {
        {"free", 0, false, base + ".raw"},
        {"taken", 2, false, base + "B.raw"},
        {"single-logger", 0, true, base + ".raw"},
        {"all-taken", 703, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimScenario sc = Scenario(TSimModel::KB16, 2);
        TSimulator sim(sc);
        TSimLogger reference(sc);
        TVisitFixture f(sim, false, std::string("recovery-") + c.Name);
        if (c.SingleLogger) f.Env.Edition = peSingleLogger;
        const fs::path folder = c.SingleLogger ? f.Env.MyLoggerDataFolder() : f.ProjectFolder / "RAW";
        fs::create_directories(folder);
        for (int i = 0; i < c.Taken; ++i) std::ofstream(folder / (base + SiteNameSuffix(i) + ".raw")) << "taken";
        const int& activity = f.LineEvents.ActivityReports;

        auto visit = f.Controller();
        const bool ok = visit->DoRecoveryMemoryTransfer();
        EXPECT_EQ(ok, !c.Expected.empty()) << testing::PrintToString(f.Messages.Errors);
        for (int i = 0; i < c.Taken; ++i)
            EXPECT_EQ(ReadFileText(folder / (base + SiteNameSuffix(i) + ".raw")), "taken");

        if (c.Expected.empty()) {
            // The user is asked for a name; offering a taken one again gives up
            // before anything is said to the logger.
            ASSERT_GE(f.Messages.Infos.size(), 2u);
            EXPECT_EQ(f.Messages.Infos[0].rfind("Orvane could not create a site file using its default naming "
                                                "structure, Please provide a site file name.",
                                                0),
                      0u);
            EXPECT_EQ(f.Messages.Infos[1], "The file " + (folder / (base + ".raw")).string() +
                                               " already exists please choose a different file");
            EXPECT_EQ(activity, 0);
            size_t files = 0;
            for ([[maybe_unused]] auto& e : fs::directory_iterator(folder)) ++files;
            EXPECT_EQ(files, 703u);
            continue;
        }
        ASSERT_FALSE(f.Prompt.SaveRequests.empty());
        const TFileNameRequest& dialog = f.Prompt.SaveRequests.back();
        EXPECT_EQ(dialog.Caption, "Save RAW Data");
        EXPECT_EQ(fs::path(dialog.InitialFolder), folder);
        EXPECT_EQ(dialog.DefaultName, c.Expected);
        const fs::path file = folder / c.Expected;
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(f.Messages.Infos.back(), "Complete memory transfer complete.");

        // The dump from address 0: 64 bytes a line, the second line without the
        // start marker's date bytes, and past the header the memory itself.
        const std::vector<std::string> lines = SplitLines(ReadFileText(file));
        const size_t memoryLines = size_t(sc.MaxRAM() / 64);
        ASSERT_GE(lines.size(), memoryLines);
        EXPECT_EQ(lines[0].size(), 128u);
        EXPECT_EQ(lines[1].size(), size_t(128 - 2 * sc.DateMarkers()));
        std::string dump;
        for (size_t i = 3; i < memoryLines; ++i) dump += lines[i];
        EXPECT_EQ(dump, BinToHex(reference.ReadMemory(192, int(memoryLines) * 64 - 192)));
        // The site's RAW data: the dump and two closing lines.
        const std::vector<std::string> raw = SplitLines(f.Site.Files.Raw.Text());
        ASSERT_GE(raw.size(), 2u);
        EXPECT_EQ(raw[3], lines[3]);
        const std::string closing(128, 'F');
        EXPECT_EQ(raw[raw.size() - 1], closing);
        EXPECT_EQ(raw[raw.size() - 2], closing);
    }
}

}  // namespace
