/*
 * Checks that a site download, with its logger headers, clock, files and modem data, survives
 * being turned into .lsf text and read back. EveryMember builds one known object; the tests save
 * it, load it or damage its text, and ExpectSameContent compares the results member by member.
 * Stored texts under kData pin the written form and an older one. Loading is held to all or
 * nothing: a text that fails must leave its target as it was.
 */
#include <gtest/gtest.h>

#include "projects/SiteDownloadUnit.h"
#include "support/ScratchFolder.h"
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"

namespace {

const std::string kData = ORVANE_TEST_DATA "/projects/";

TBytes Bytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

// Byte 0 takes the number, bytes 1 to 11 the name, and the rest a run counting up from fillFrom,
// wrapping at 256. The name needs at least 11 characters, hence the padding in "Bridge     ". Byte
// 30 is set last because the run would overwrite it.
TSiteHeaderBytes Header(uint8_t number, const char* name, uint8_t byte30, uint8_t fillFrom) {
    TSiteHeaderBytes h{};
    h[0] = number;
    for (int i = 0; i < 11; ++i) h[1 + i] = static_cast<uint8_t>(name[i]);
    for (int i = 12; i < 160; ++i) h[i] = static_cast<uint8_t>(fillFrom + i - 12);
    h[30] = byte30;
    return h;
}

// The site download that tests/data/projects/every_member.lsf holds.
TSiteDownload EveryMember() {
    TSiteDownload s;
    s.ButtonDown = "Monitor";
    s.GraphFileType = "MIN";
    s.Logger.StatusLoggerHeader = Header(7, "Bridge     ", 30, 12);
    // Bytes 12 to 29 stay zero here, unlike in the status header, so swapping the two headers
    // would show. From byte 31 on each byte equals its index.
    TSiteHeaderBytes first{};
    first[0] = 7;
    for (int i = 0; i < 11; ++i) first[1 + i] = static_cast<uint8_t>("Bridge     "[i]);
    first[30] = 0x20;
    for (int i = 31; i < 160; ++i) first[i] = static_cast<uint8_t>(i);
    s.Logger.FirstMonitorHeader = first;
    s.Logger.SecondMonitorHeader.fill(0xAB);
    s.Logger.ClockData = {24, 1, 5, 6, 10, 9, 30, 29, 0, 59};
    s.Files.Fmt = {"C:\\proj\\FMT\\default8Ch.sff", Bytes("[Sensor 1]\r\nName=Temp\r\n")};
    s.Files.Dat = {"C:\\proj\\DAT\\Bridge.dat", Bytes("1\r\n2\r\n3\r\n")};
    s.Files.Pad = {"note.pad", {0, 1, 2, 255}};
    // Three runs of 0 to 255, 768 bytes in all, send NUL, CR, LF and every other byte value
    // through the text form.
    TBytes raw;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 256; ++i) raw.push_back(static_cast<uint8_t>(i));
    s.Files.Raw = {"C:\\proj\\RAW\\Site_007.raw", raw};
    s.Files.RawFileAge = 1480984117;
    s.Files.Prn = {"Site_007.prn", Bytes("\"SAMPLE RATE : 00:15:00\"\r\n01/05/24,10:00:00,1.5\r\n")};
    s.Files.Min = {"Site_007.min", Bytes("min")};
    s.Files.Avg = {"Site_007.avg", Bytes("avg")};
    s.Files.Mon = {"mon.txt", {0x10, 0x20}};
    s.Devices.CellModem = {"8901260", 45296.25, 45296.75, 111, "Computer"};
    return s;
}

// SiteFileName is not compared, so tests that depend on it check it themselves. EXPECT_EQ carries
// on after a mismatch, which lets one run report each member that differs.
void ExpectSameContent(const TSiteDownload& a, const TSiteDownload& b) {
    EXPECT_EQ(a.Version, b.Version);
    EXPECT_EQ(a.ButtonDown, b.ButtonDown);
    EXPECT_EQ(a.GraphFileType, b.GraphFileType);
    EXPECT_EQ(a.Logger.StatusLoggerHeader, b.Logger.StatusLoggerHeader);
    EXPECT_EQ(a.Logger.FirstMonitorHeader, b.Logger.FirstMonitorHeader);
    EXPECT_EQ(a.Logger.SecondMonitorHeader, b.Logger.SecondMonitorHeader);
    EXPECT_EQ(a.Logger.ClockData, b.Logger.ClockData);
    // Pointers to members let one loop compare the name and bytes of 13 files. A file added to
    // TSiteDownloadFiles must be listed here too, or its loss would go unnoticed.
    const TSiteDownloadFile TSiteDownloadFiles::*members[] = {
        &TSiteDownloadFiles::Raw, &TSiteDownloadFiles::Fmt, &TSiteDownloadFiles::Dat,
        &TSiteDownloadFiles::Prn, &TSiteDownloadFiles::Min, &TSiteDownloadFiles::Max,
        &TSiteDownloadFiles::Avg, &TSiteDownloadFiles::Csv, &TSiteDownloadFiles::Dcf,
        &TSiteDownloadFiles::Sen, &TSiteDownloadFiles::Tbz, &TSiteDownloadFiles::Pad,
        &TSiteDownloadFiles::Mon};
    for (auto m : members) {
        EXPECT_EQ((a.Files.*m).Name, (b.Files.*m).Name);
        EXPECT_EQ((a.Files.*m).Data, (b.Files.*m).Data) << (a.Files.*m).Name;
    }
    EXPECT_EQ(a.Files.RawFileAge, b.Files.RawFileAge);
    const auto& ma = a.Devices.CellModem;
    const auto& mb = b.Devices.CellModem;
    EXPECT_EQ(ma.SIM, mb.SIM);
    EXPECT_EQ(ma.WakeTime, mb.WakeTime);
    EXPECT_EQ(ma.SleepTime, mb.SleepTime);
    EXPECT_EQ(ma.SleepWakeTimeGUIUTCOffset, mb.SleepWakeTimeGUIUTCOffset);
    EXPECT_EQ(ma.TimeFrom, mb.TimeFrom);
}

}  // namespace

TEST(SiteFile, WritesEverySectionAndKeyInOrder) {
    TSiteDownload site = EveryMember();
    site.Version = 1;  // saving makes it 2
    // SaveToText also changes the object: Version goes from 1 to 2 in memory as well. The whole
    // text is compared, so moving a section or key fails the test.
    EXPECT_EQ(site.SaveToText(), ReadFileText(kData + "every_member.lsf"));
    EXPECT_EQ(site.Version, 2.0);
}

TEST(SiteFile, RoundTripKeepsEveryMember) {
    TScratchFolder dir;
    TSiteDownload site = EveryMember();
    // Bytes of every value, long enough to need many reads.
    site.Files.Sen = {"probe.sen", TBytes(300000, 0)};
    // The product is shifted right by 3 and cut to its low byte: i = 1 gives 7919 >> 3 = 989,
    // stored as 221.
    for (size_t i = 0; i < site.Files.Sen.Data.size(); ++i)
        site.Files.Sen.Data[i] = static_cast<uint8_t>(i * 7919 >> 3);
    site.Files.Max = {"x.max", Bytes("max")};
    site.Files.Tbz = {"x.tbz", Bytes("\"TIME    \",1\r\n")};
    const std::string file = (dir / "Site.lsf").string();
    site.SaveFile(file);

    TSiteDownload loaded;
    ASSERT_TRUE(loaded.LoadFile(file));
    ExpectSameContent(site, loaded);
    EXPECT_EQ(loaded.SiteFileName, file);
}

TEST(SiteFile, SingleReadingLoggerHasNoSecondMonitorHeader) {
    TScratchFolder dir;
    TSiteDownload site = EveryMember();
    // Byte 30 of the first monitor header decides whether the second one is written: with the 0x20
    // of EveryMember it survives the round trip, with 0x07 its key is missing.
    site.Logger.FirstMonitorHeader[30] = 0x07;  // one reading per wake-up
    const std::string text = site.SaveToText();
    EXPECT_EQ(text.find("SecondMonitorHeader"), std::string::npos);

    // Empty optional members are left out, the always-written ones stay.
    site.Files.Min.Clear();
    site.Files.Avg.Clear();
    site.Files.Mon.Clear();
    const std::string lean = site.SaveToText();
    // EveryMember leaves MAX and TBZ empty, and the other three have just been cleared. SEN is
    // empty as well, yet its section must appear with blank values.
    for (const char* absent : {"[MIN File]", "[MAX File]", "[AVG File]", "[TBZ File]", "[MON File]"})
        EXPECT_EQ(lean.find(absent), std::string::npos) << absent;
    for (const char* present : {"[FMT File]", "[DAT File]", "[SEN File]\r\nName=\r\nFile=\r\n",
                                "[Notepad File]", "[RAW File]", "[PRN File]", "[Cell Modem]"})
        EXPECT_NE(lean.find(present), std::string::npos) << present;

    // Loading keeps the second header that was there, zeroes after a clear.
    TSiteDownload target;
    // 0x55 marks bytes the load must not touch, since the text has no key for them. Only Clear
    // brings them back to zero.
    target.Logger.SecondMonitorHeader.fill(0x55);
    target.LoadFromText(text, "x.lsf");
    EXPECT_EQ(target.Logger.SecondMonitorHeader[0], 0x55);
    target.Clear();
    target.LoadFromText(text, "x.lsf");
    EXPECT_EQ(target.Logger.SecondMonitorHeader, TSiteHeaderBytes{});
}

TEST(SiteFile, ReadsTheOlderForm) {
    TSiteDownload site;
    // Filled beforehand to show that loading a text without this file empties it, where a missing
    // second monitor header would be kept.
    site.Files.Mon = {"m", {1}};
    const std::string file = kData + "older_form.lsf";
    ASSERT_TRUE(site.LoadFile(file));
    EXPECT_EQ(site.Version, 1.0);
    EXPECT_EQ(site.ButtonDown, "Data");
    EXPECT_EQ(site.GraphFileType, "PRN");
    EXPECT_EQ(site.Files.Raw.Text(), "RAWDATA");
    EXPECT_EQ(site.Files.Prn.Name, "old.prn");
    EXPECT_EQ(site.Files.Csv.Text(), "a,b,c");
    EXPECT_EQ(site.Files.Csv.Name, "old.csv");
    EXPECT_EQ(site.Files.Dcf.Text(), "chart");
    EXPECT_TRUE(site.Files.Mon.Empty());  // a missing member is empty
    // [Computer] TimeOfDownload replaces the clock.
    EXPECT_EQ(site.Logger.ClockData, (TSiteClockBytes{23, 12, 31, 1, 0, 23, 0, 59, 0, 58}));
    EXPECT_EQ(site.Logger.FirstMonitorHeader[1], 'O');
    // Without an "Age" the RAW age is the site file's own date stamp.
    EXPECT_EQ(site.Files.RawFileAge, FileAgeStamp(file));
    EXPECT_EQ(site.Devices.CellModem.TimeFrom, "Cell Modem");
    EXPECT_EQ(site.Devices.CellModem.SleepWakeTimeGUIUTCOffset, 127);
    EXPECT_EQ(site.Devices.CellModem.WakeTime, 0.0);
}

TEST(SiteFile, DamagedFileIsReportedAndChangesNothing) {
    const std::string good = ReadFileText(kData + "every_member.lsf");
    // Swaps the first match only. If the stored file no longer held the searched text, find would
    // give npos and replace would throw, so a case can't run on undamaged text by accident.
    auto replace = [&](std::string_view from, std::string_view to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* mentions;
    };
    // The Notepad bytes 0, 1, 2, 255 are stored as 000102FF, which the first two cases spoil with
    // a G and with a missing digit. The short header case leaves ClockData one byte, 18, and moves
    // the rest to a key X. The PNG text needs its explicit length because it contains NULs.
    const Case cases[] = {
        {"non-hex digit in a member", replace("File=000102FF", "File=0001G2FF"), "[Notepad File] File"},
        {"odd number of digits", replace("File=000102FF", "File=000102F"), "[Notepad File] File"},
        {"short header", replace("ClockData=1801", "ClockData=18\r\nX=1801"), "ClockData"},
        {"version not a number", replace("Version=2", "Version=two"), "Version"},
        {"age not a number", replace("Age=1480984117", "Age=12x"), "Age"},
        {"no site file sections", std::string("\x89PNG\r\n\x1a\n\0\0garbage=1", 20), "not a site file"},
        {"empty file", "", "not a site file"},
    };
    for (const Case& c : cases) {
        TSiteDownload site = EveryMember();
        site.SiteFileName = "current.lsf";
        try {
            site.LoadFromText(c.text, "broken.lsf");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("broken.lsf"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
        ExpectSameContent(site, EveryMember());
        EXPECT_EQ(site.SiteFileName, "current.lsf") << c.what;
    }
}

TEST(SiteFile, MissingFileLeavesTheObjectAlone) {
    TSiteDownload site = EveryMember();
    // A missing file is reported by the return value, not by an exception, and its name must not
    // end up in SiteFileName.
    EXPECT_FALSE(site.LoadFile("/nonexistent/folder/x.lsf"));
    ExpectSameContent(site, EveryMember());
    EXPECT_TRUE(site.SiteFileName.empty());
}

TEST(SiteFile, ClearKeepsTheMonitorFile) {
    TSiteDownload site = EveryMember();
    site.SiteFileName = "a.lsf";
    site.Clear();
    // Clear spares the MON file, so emptying that one takes its own Clear call, as the
    // single-reading test does.
    EXPECT_EQ(site.Files.Mon.Data, (TBytes{0x10, 0x20}));
    EXPECT_TRUE(site.Files.Raw.Empty());
    EXPECT_TRUE(site.Files.Raw.Name.empty());
    EXPECT_EQ(site.Files.RawFileAge, 0);
    EXPECT_EQ(site.Logger.StatusLoggerHeader, TSiteHeaderBytes{});
    EXPECT_EQ(site.Logger.ClockData, TSiteClockBytes{});
    EXPECT_TRUE(site.SiteFileName.empty());
    EXPECT_TRUE(site.ButtonDown.empty());
    EXPECT_TRUE(site.GraphFileType.empty());
}
