// The sensor format Ctrl+Shift+M loads: the project's default format file when it
// is there, else "default.sff" in the project's FMT folder, else nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "operations/DefaultFormatFile.h"
#include "settings/ProjectOptions.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

TEST(EngineeringFormatFile, DefaultFileThenTheProjectsDefaultSffThenNothing) {
    struct Case {
        const char* Name;
        const char* Stored;    // the option, relative to the project ("" none)
        bool Backslashes;      // stored with "\" separators, as older projects write it
        bool DefaultSff;       // FMT/default.sff present
        const char* Expected;  // relative to the project, "" nothing
    };
    const Case cases[] = {
        {"the default format file", "FMT/default8Ch.sff", false, true, "FMT/default8Ch.sff"},
        {"stored with backslashes", "FMT/default8Ch.sff", true, true, "FMT/default8Ch.sff"},
        {"default file missing", "FMT/gone.sff", false, true, "FMT/default.sff"},
        {"no default file set", "", false, true, "FMT/default.sff"},
        {"default names a folder", "FMT", false, true, "FMT/default.sff"},
        {"neither file", "FMT/gone.sff", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TScratchFolder project;
        fs::create_directories(project / "FMT");
        project.Write("FMT/default8Ch.sff", "[Format]\r\n");
        if (c.DefaultSff) project.Write("FMT/default.sff", "[Format]\r\n");
        TProjectOptions options;
        options.DefaultFormatFile.clear();
        if (*c.Stored) {
            options.DefaultFormatFile = (project / c.Stored).string();
            if (c.Backslashes) std::replace(options.DefaultFormatFile.begin(), options.DefaultFormatFile.end(), '/', '\\');
        }
        const fs::path got = EngineeringFormatFile(options, project.Path());
        EXPECT_EQ(got, *c.Expected ? project / c.Expected : fs::path()) << got;
    }
}

}  // namespace
