// Opening a file below the window: where each type's data goes, and the
// questions of processing a RAW file answered without a window.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "app/FileOpening.h"
#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "projects/SiteDownloadUnit.h"
#include "util/FileUtils.h"

namespace fs = std::filesystem;

namespace {

// The root of the sample files. Each case builds a full path from it and opens the file through a
// fresh context. The test then looks at the site, the application state and the result to see
// where the bytes went or that nothing changed.
const std::string Data = ORVANE_TEST_DATA;

// Cancels every save dialog; answers yes/no questions as told.
struct TAnswers : TPolicyPrompt {
    int SaveDialogs = 0;
    // An empty result means the user cancelled, whatever name was asked for.
    std::optional<std::string> AskSaveFileName(const TFileNameRequest&) override {
        ++SaveDialogs;
        return std::nullopt;
    }
};

// Context is built from the members above it and works on them directly, so it must be declared
// last. A test opens a file through Context and reads the effect in Site and State.
struct TOpenFixture {
    TSiteDownload Site;
    TApplicationState State;
    TAnswers Prompt;
    TSilentMessageSink Messages;
    TFileOpenContext Context{Site, State, Prompt, Messages};
};

}  // namespace

TEST(FileOpening, EachTypeLandsInItsPlace) {
    const struct {
        std::string File;
        TFileAction Action;
        // A pointer to a member lets the table name the field that each type should fill.
        TSiteDownloadFile TSiteDownloadFiles::*Member;  // where its bytes go, or null
    } cases[] = {
        {Data + "/viewmodel/north.prn", faChartDataFile, &TSiteDownloadFiles::Prn},
        {Data + "/viewmodel/north.min", faChartDataFile, &TSiteDownloadFiles::Min},
        {Data + "/viewmodel/north.tbz", faChartDataFile, &TSiteDownloadFiles::Tbz},
        {Data + "/viewmodel/north.csv", faChartDataFile, &TSiteDownloadFiles::Csv},
        {Data + "/sensors/CommaLocale.sen", faLoadSensor, &TSiteDownloadFiles::Sen},
        {Data + "/cli/two-sensors.sff", faLoadSensorFormat, &TSiteDownloadFiles::Fmt},
        {Data + "/cli/quick-links.ini", faNothing, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // A new fixture for each file, so that bytes from the case before can't make this one
        // pass.
        TOpenFixture f;
        const TFileOpenResult r = OpenVestrelFile(c.File, f.Context);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Dispatch.Action, c.Action);
        // A type with no action still opens with Ok set, but it isn't remembered as the selected
        // file.
        if (!c.Member) {
            EXPECT_TRUE(f.State.CurrentSelectedFile.empty());
            continue;
        }
        const TSiteDownloadFile& member = f.Site.Files.*c.Member;
        EXPECT_EQ(member.Name, c.File);
        // The bytes are kept unchanged, so they must equal the file on disk.
        EXPECT_EQ(std::string(member.Data.begin(), member.Data.end()), ReadFileText(c.File));
        EXPECT_EQ(f.State.CurrentSelectedFile, c.File);
    }
    TOpenFixture f;
    ASSERT_TRUE(OpenVestrelFile(Data + "/cli/two-sensors.sff", f.Context).Ok);
    EXPECT_EQ(f.State.ActiveFormatFile, Data + "/cli/two-sensors.sff");  // RAW files are processed with it
}

TEST(FileOpening, WhatCannotBeOpenedSaysWhyAndChangesNothing) {
    const fs::path scratch = fs::temp_directory_path() / ("orvane-open-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const fs::path raw = scratch / "weir.raw";
    WriteFileAtomic(raw, "not read\r\n");
    const struct {
        std::string File;
        // Whether a project folder is set. The same RAW file fails without one, and with one it
        // gets as far as the save dialog.
        bool Project;
        // A cancel is marked apart from an error and carries no error text.
        bool Declined;
        std::string Error;
    } cases[] = {
        {Data + "/sensors/BadNumber.sff", false, false, Data + "/sensors/BadNumber.sff: "},
        {(scratch / "gone.prn").string(), false, false, "no file " + (scratch / "gone.prn").string()},
        {raw.string(), false, false, "there is no active project to process " + raw.string() + " into"},
        {raw.string(), true, true, ""},  // the save dialog was cancelled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TOpenFixture f;
        if (c.Project) f.Context.ProjectFolder = scratch / "Project";
        const TFileOpenResult r = OpenVestrelFile(c.File, f.Context);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Declined, c.Declined);
        // Only the start is compared, since the details after "BadNumber.sff: " are left open. An
        // empty expected text matches here, so the cancelled case rests on Declined.
        EXPECT_EQ(r.Error.substr(0, c.Error.size()), c.Error);
        // The format file with the bad number must not leave its bytes in the site, nor become the
        // active format below.
        EXPECT_TRUE(f.Site.Files.Fmt.Data.empty());
        EXPECT_TRUE(f.State.CurrentSelectedFile.empty());
        EXPECT_TRUE(f.State.ActiveFormatFile.empty());
    }
    // The cancelled case had this project folder, and no processed file may have been written
    // there.
    EXPECT_FALSE(fs::exists(scratch / "Project" / "TXT" / "weir.prn"));
    fs::remove_all(scratch);
}
