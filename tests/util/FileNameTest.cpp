// Names from loggers, command lists and users made safe for a path, and safe
// writes of names as long as a folder allows.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/ScratchFolder.h"
#include "util/FileUtils.h"

TEST(SafeFileNamePart, HostileNamesStayOneComponent) {
    struct Case {
        std::string Name, Expected;
    };
    const Case cases[] = {
        {"/../../../Z", "_.._.._.._Z"},
        {"..", "__"},
        {".", "_"},
        {"...hidden", "___hidden"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {std::string("a\0b", 3), "a_b"},
        {"tab\there", "tab_here"},
        {"line\nbreak\r", "line_break_"},
        {"bell\x07\x7f", "bell__"},
        {"", "_"},
        // Names that are already safe come back as they were.
        {"Site_007_BRIDGE_Mar_10_2024", "Site_007_BRIDGE_Mar_10_2024"},
        {"Site 7 (north) a.b..c", "Site 7 (north) a.b..c"},
        {"caf\xc3\xa9 \xe9t\xe9", "caf\xc3\xa9 \xe9t\xe9"},
        {"trailing.", "trailing."},
    };
    for (const Case& c : cases) {
        const std::string safe = SafeFileNamePart(c.Name);
        EXPECT_EQ(safe, c.Expected) << testing::PrintToString(c.Name);
        // Joined to a folder, the name is exactly one entry of that folder.
        const fs::path joined = fs::path("/project/SITE") / safe;
        EXPECT_EQ(joined.parent_path(), fs::path("/project/SITE")) << safe;
        EXPECT_EQ(joined.lexically_normal(), joined) << safe;
    }
}

TEST(SafeFileNamePart, LongNamesAreCutToTheLimit) {
    const std::string long300(300, 'x');
    EXPECT_EQ(SafeFileNamePart(long300), std::string(MaxFileNameBytes, 'x'));
    EXPECT_EQ(SafeFileNamePart(long300, 40), std::string(40, 'x'));
    EXPECT_EQ(SafeFileNamePart(std::string(MaxFileNameBytes, 'y')), std::string(MaxFileNameBytes, 'y'));
    // A cut never splits a UTF-8 character: "é" is two bytes at 39 and 40.
    const std::string accented = std::string(39, 'a') + "\xc3\xa9" + "bc";
    EXPECT_EQ(SafeFileNamePart(accented, 40), std::string(39, 'a'));
    EXPECT_EQ(SafeFileNamePart(accented, 41), std::string(39, 'a') + "\xc3\xa9");
    // A long hostile name is both cut and cleaned.
    EXPECT_EQ(SafeFileNamePart("../" + long300, 10), "___xxxxxxx");
}

// The safe write's temporary file fits in the folder whatever the final name's
// length: names of 244 and 255 bytes are written, replaced and leave nothing else
// behind; a name too long for any folder is a clear error.
TEST(FileUtils, AtomicWriteTakesNamesUpToTheFolderLimit) {
    TScratchFolder scratch;
    const fs::path dir = scratch.Path();
    for (size_t length : {size_t(244), size_t(250), MaxFileNameBytes}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".lsf";
        ASSERT_EQ(name.size(), length);
        const fs::path file = dir / name;
        ASSERT_NO_THROW(WriteFileAtomic(file, std::string("first")));
        ASSERT_NO_THROW(WriteFileAtomic(file, std::string("second")));
        EXPECT_EQ(ReadFileText(file), "second");
        EXPECT_EQ(TScratchFolder::EntryCount(dir), 1u);
        fs::remove(file);
    }
    const fs::path tooLong = dir / std::string(MaxFileNameBytes + 1, 'n');
    try {
        WriteFileAtomic(tooLong, std::string("x"));
        ADD_FAILURE() << "a name over the limit was written";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot replace"), std::string::npos) << e.what();
    }
    EXPECT_EQ(TScratchFolder::EntryCount(dir), 0u);
}

// What a killed save leaves behind is recognised by name; a user's own hidden or
// look-alike files are not, or packing would drop them.
TEST(IsSaveTemporaryName, OnlyTheNamesSavesMake) {
    struct Case {
        std::string Name;
        bool Temporary;
    };
    const Case cases[] = {
        {".tmp-a1B2c3", true},
        {".Site_012_North.pending-Zx9QwE.lsf", true},
        {".North.pending-Zx9QwE.ppf", true},
        {".North.pending-Zx9QwE.ppf.k3j2h1", true},  // the zip library's beside ours
        {".notes.pending-Zx9QwE", true},             // a target without extension
        {".tmp-a1B2c", false},                       // too short
        {".tmp-a1B2c3d", false},                     // too long
        {".tmp-a1_2c3", false},
        {"tmp-a1B2c3", false},
        {"Site.pending-Zx9QwE.lsf", false},          // not hidden
        {".pending-Zx9QwE.lsf", false},              // no name before it
        {".North-Zx9QwE.ppf", false},
        {".settings.ini", false},
        {".tmp-notes.txt", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSaveTemporaryName(c.Name), c.Temporary) << c.Name;
}
