/*
 * Checks the INI class in memory and through real files, then the file helpers beneath it. Text is
 * loaded, or values are written one by one, and the result is read back by key or compared as
 * saved text, so order, spelling and line ends count as well as values. The tests on disk each
 * work in a folder of their own.
 */
#include "util/ConvertError.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {
// The process id keeps runs at the same time apart, and clearing the folder first lets a test
// count its entries. Nothing removes it afterwards.
fs::path TempFolder(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("orvane-util-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}
}  // namespace

TEST(IniFile, ReadsWithoutRegardToCaseAndKeepsOrder) {
    TIniFile ini;
    // The text mixes both line ends and opens Main twice in different case. The second block joins
    // the first, so Late is found under Main, and for the repeated name the first value wins.
    ini.LoadFromText(
        "; comment\r\n[Main]\r\nName = Site A \r\nCount=12\r\n\r\n[other]\nflag=2\n"
        "hex=0x1F\nbad=twelve\n[MAIN]\nLate=1\nname=ignored duplicate\n");
    EXPECT_EQ(ini.ReadString("main", "NAME", "?"), "Site A");
    EXPECT_EQ(ini.ReadInteger("MAIN", "count", 0), 12);
    EXPECT_EQ(ini.ReadInteger("Other", "hex", 0), 31);
    // Text that is no number gives the default, not an error.
    EXPECT_EQ(ini.ReadInteger("Other", "bad", -5), -5);
    // A number other than 1 counts as true as well.
    EXPECT_TRUE(ini.ReadBool("Other", "flag", false));
    EXPECT_TRUE(ini.ReadBool("Main", "Late", false));
    EXPECT_FALSE(ini.ReadBool("Main", "missing", false));
    EXPECT_EQ(ini.ReadString("Main", "missing", "default"), "default");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "other"}));
    EXPECT_EQ(ini.ReadSection("main"), (std::vector<std::string>{"Name", "Count", "Late"}));
}

TEST(IniFile, WritesSectionsInOrderWithCrLf) {
    TIniFile ini;
    ini.WriteString("B", "x", "1");
    ini.WriteBool("A", "On", true);
    ini.WriteBool("A", "Off", false);
    ini.WriteFloat("A", "Ratio", 0.25);
    // The section is matched without case, so y joins B although A was written in between.
    ini.WriteInteger("b", "y", -3);
    ini.WriteString("B", "X", "2");  // same key, other case: replaced in place
    const uint8_t bytes[] = {0x01, 0xAB};
    ini.WriteBinary("A", "Bin", bytes, 2);
    EXPECT_EQ(ini.SaveToText(),
              "[B]\r\nx=2\r\ny=-3\r\n\r\n[A]\r\nOn=1\r\nOff=0\r\nRatio=0.25\r\nBin=01AB\r\n\r\n");
    EXPECT_EQ(ini.ReadBinary("a", "bin"), (std::vector<uint8_t>{0x01, 0xAB}));
    ini.DeleteKey("B", "x");
    ini.EraseSection("a");
    EXPECT_EQ(ini.SaveToText(), "[B]\r\ny=-3\r\n\r\n");
}

TEST(IniFile, NothingWrittenCanStartALineOrASection) {
    // A line break in a written section name, key or value becomes a space: the
    // text saved holds one line per key and no section the program did not write.
    const std::string breaks[] = {"\n", "\r", "\r\n", "\n\r\n"};
    // For "\n" the value is saved as "x [Evil] Path=/tmp" on one line, where the bracket no longer
    // starts a line and so opens no section.
    for (const std::string& br : breaks) {
        TIniFile ini;
        ini.WriteString("Current Active Project", "Name", "x" + br + "[Evil]" + br + "Path=/tmp");
        ini.WriteString("Site" + br + "[Evil2]", "Path", "/data");
        ini.WriteString("Site", "Key" + br + "[Evil3]" + br + "k", "v");
        const std::string text = ini.SaveToText();
        TIniFile back;
        back.LoadFromText(text);
        EXPECT_EQ(back.ReadSections().size(), 3u) << text;
        for (const char* evil : {"Evil", "Evil2", "Evil3"}) EXPECT_FALSE(back.SectionExists(evil)) << text;
        EXPECT_EQ(back.ReadSection("Current Active Project"), (std::vector<std::string>{"Name"})) << text;
        // The two defaults differ, so a value missing on both sides cannot pass as equal.
        EXPECT_EQ(back.ReadString("Current Active Project", "Name", ""),
                  ini.ReadString("Current Active Project", "Name", "?"));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9) << text;  // 3 keys, 3 headers, 3 blanks
    }
    TIniFile ini;
    ini.WriteString("A", "Name", "one\r\ntwo");
    // Each character is replaced by itself, so CR LF leaves two spaces.
    EXPECT_EQ(ini.SaveToText(), "[A]\r\nName=one  two\r\n\r\n");
}

TEST(IniFile, CheckedNumbersNameFileSectionAndKey) {
    TIniFile ini;
    ini.SetFileName("sensor.sen");
    // One comma can be a decimal separator, so 1,25 reads as 1.25; 1,5,2 has two and is no number.
    ini.LoadFromText("[Sensor]\nC0=1.5\nC1=1,5,2\nEmpty=\nComma=1,25\n");
    EXPECT_DOUBLE_EQ(ini.ReadFloatChecked("Sensor", "C0", 0), 1.5);
    // A missing key or an empty value gives the default even in the checked read; only text that
    // cannot be read throws.
    EXPECT_DOUBLE_EQ(ini.ReadFloatChecked("Sensor", "Missing", 7), 7);
    EXPECT_DOUBLE_EQ(ini.ReadFloatChecked("Sensor", "Empty", 7), 7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Sensor", "C1", 9), 9);
    // Written where the locale's decimal separator is a comma.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Sensor", "Comma", 9), 1.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloatChecked("Sensor", "Comma", 9), 1.25);
    try {
        // The message must lead a user to the bad entry. The file name in it comes from
        // SetFileName, as this text was never loaded from disk.
        ini.ReadFloatChecked("Sensor", "C1", 0);
        FAIL();
    } catch (const EConvertError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("sensor.sen"), std::string::npos) << m;
        EXPECT_NE(m.find("[Sensor]"), std::string::npos) << m;
        EXPECT_NE(m.find("C1"), std::string::npos) << m;
    }
}

TEST(IniFile, LargeValuesRoundTripThroughAFile) {
    fs::path dir = TempFolder("large");
    std::vector<uint8_t> big(3 * 1024 * 1024);
    // The first term repeats every 256 bytes; the shift adds one every 512, so byte 0 is 0 and
    // byte 512 is 1. A block lost or moved on the way would then show.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    {
        // The file does not exist yet, and the constructor must accept that.
        TIniFile ini((dir / "site.lsf").string());
        ini.WriteString("RAW File", "Name", "site.raw");
        ini.WriteBinary("RAW File", "File", big);
        ini.UpdateFile();
    }
    TIniFile back((dir / "site.lsf").string());
    EXPECT_EQ(back.ReadBinary("raw file", "FILE"), big);
    // Each byte is stored as two hex digits, 6291456 characters for 3 MiB.
    EXPECT_EQ(back.FindValue("RAW File", "File")->size(), big.size() * 2);
    // Only the file itself is left behind: the temporary was renamed into place.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(FileUtils, AtomicWriteReplacesWholeFile) {
    fs::path dir = TempFolder("atomic");
    fs::path file = dir / "projects.ini";
    WriteFileAtomic(file, std::string("old content that is longer"));
    // The new text is shorter, so a tail of the old one would show.
    WriteFileAtomic(file, std::string("new"));
    EXPECT_EQ(ReadFileText(file), "new");
    // The folder is not created for the caller.
    EXPECT_THROW(WriteFileAtomic(dir / "missing-folder" / "x.ini", std::string("x")),
                 std::runtime_error);
    EXPECT_THROW(ReadFileText(dir / "nothing-here"), std::runtime_error);
    // A backslash separates folders too, and a dot in a folder name is not taken for an extension.
    EXPECT_EQ(ExtractFileName("C:\\1log\\site.raw"), "site.raw");
    EXPECT_EQ(ExtractFileExt("dir.v2/file"), "");
    EXPECT_EQ(ChangeFileExt("a/b.raw", ".prn"), "a/b.prn");
    EXPECT_EQ(ExtractFileNameNoExt("/x/y/Site A.lsf"), "Site A");
}
