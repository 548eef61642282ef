// The extended-delay box's stored value: one per project, kept beside the other
// machine-wide values, and a failed write says why and changes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ScratchFolder.h"
#include "operations/ExtendedDelay.h"

namespace {

// Writes the delay for two projects, reads it back, then checks the raw text of registry.ini. The
// file is opened in binary so that "\r\n" reaches the comparison untranslated; one that cannot be
// opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ExtendedDelay, KeptPerProjectBesideTheOtherValues) {
    TScratchFolder folder;
    // An unrelated section is there first, so a write that replaced the whole file would be caught
    // below.
    folder.Write("registry.ini", "[Packed Projects]\r\nMax Unpacked MB=900\r\n\r\n");
    EXPECT_FALSE(ReadExtendedDelay(folder.Path(), "Dam"));  // nothing stored yet

    std::string error;
    ASSERT_TRUE(WriteExtendedDelay(folder.Path(), "Dam", true, error)) << error;
    EXPECT_TRUE(ReadExtendedDelay(folder.Path(), "Dam"));
    EXPECT_FALSE(ReadExtendedDelay(folder.Path(), "Weir"));
    ASSERT_TRUE(WriteExtendedDelay(folder.Path(), "Weir", true, error)) << error;
    // Dam goes back to false while Weir stays true, which would fail if the projects shared one
    // value.
    ASSERT_TRUE(WriteExtendedDelay(folder.Path(), "Dam", false, error)) << error;
    EXPECT_FALSE(ReadExtendedDelay(folder.Path(), "Dam"));
    EXPECT_TRUE(ReadExtendedDelay(folder.Path(), "Weir"));

    const std::string text = ReadAll(folder / "registry.ini");
    EXPECT_NE(text.find("Max Unpacked MB=900"), std::string::npos) << text;
    // Header and key are searched as one string, so the key must directly follow its own section.
    EXPECT_NE(text.find("[Weir]\r\nExtDelay=1\r\n"), std::string::npos) << text;
}

TEST(ExtendedDelay, AFailedWriteGivesItsReason) {
    TScratchFolder folder;
    std::string error;
    EXPECT_FALSE(WriteExtendedDelay(folder / "no-such-folder", "Dam", true, error));
    EXPECT_FALSE(error.empty());
    // The failed write must not have created the folder either.
    EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));
}

}  // namespace
