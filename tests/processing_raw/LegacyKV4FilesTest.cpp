/*
 * Checks the readers of two legacy KV4 text formats: a comma-separated configuration, and a DAT
 * file of one number per line that fills the two KB16 headers. The file forms run on fixtures and
 * the text forms on strings built here. A wrong structure or a missing file must give
 * std::runtime_error, and text that is no number EConvertError.
 */
#include <gtest/gtest.h>

#include "processing/LegacyKV4Files.h"
#include "util/ConvertError.h"

namespace {

const std::string Dir = ORVANE_TEST_DATA "/processing_raw/";
// Lines two and three of a configuration, nine items each. A valid text is a five-item line, then
// this, then a format line.
const std::string Folders = "a,b,c,d,e,f,g,h,i\r\n1,2,3,4,5,6,7,8,9\r\n";

TEST(LegacyKV4Files, ConfigFile) {
    TKV4ConfigData c = ReadKV4ConfigFile(Dir + "kv4config.cfg");
    EXPECT_EQ(c.LocalBaudRate, 2400);
    EXPECT_EQ(c.ModemBaudRate, 4800);
    EXPECT_EQ(c.COMPort, 4);
    EXPECT_EQ(c.RAWDir, "C:\\KV4\\RAW");
    EXPECT_EQ(c.PRODir, "C:\\KV4\\PRO");
    EXPECT_EQ(c.AVGDir, "C:\\KV4\\AVG");
    EXPECT_EQ(c.FMTDir, "C:\\My Data\\FMT");  // quoted item with a blank
    EXPECT_EQ(c.ActiveFormat, "C:\\My Data\\FMT\\STANDARD.FMT");
}

TEST(LegacyKV4Files, ConfigBaudCodes) {
    // A number outside 1 to 3, negative ones included, gives a rate of 0 and no error; only text
    // that is no number throws, as ConfigErrors checks.
    const std::pair<const char*, int> codes[] = {{"1", 1200}, {"2", 2400}, {"3", 4800},
                                                 {"0", 0},    {"4", 0},    {"-1", 0}};
    for (auto [code, baud] : codes) {
        std::string text = std::string("x,y,") + code + ",1,1\r\n" + Folders + "FMT\r\n";
        EXPECT_EQ(ReadKV4ConfigText(text).LocalBaudRate, baud) << code;
    }
}

TEST(LegacyKV4Files, ConfigErrors) {
    EXPECT_THROW(ReadKV4ConfigFile(Dir + "missing.cfg"), std::runtime_error);
    EXPECT_NO_THROW(ReadKV4ConfigText("x,y,1,1,1\r\n" + Folders + "F\r\n"));
    EXPECT_THROW(ReadKV4ConfigText("x,y,1,1,1\r\n" + Folders), std::runtime_error);  // 3 lines
    EXPECT_THROW(ReadKV4ConfigText("x,y,1,1\r\n" + Folders + "F\r\n"), std::runtime_error);
    // The folder lines hold two items instead of nine.
    EXPECT_THROW(ReadKV4ConfigText("x,y,1,1,1\r\na,b\r\n1,2\r\nF\r\n"), std::runtime_error);
    EXPECT_THROW(ReadKV4ConfigText("x,y,one,1,1\r\n" + Folders + "F\r\n"), EConvertError);
    // The fourth line is present but empty, and is refused just as a missing one is.
    EXPECT_THROW(ReadKV4ConfigText("x,y,1,1,1\r\n" + Folders + "\r\n"), std::runtime_error);
}

TEST(LegacyKV4Files, DatFile) {
    TKB16PrimaryHeader primary;
    primary.LoggerNum = 99;  // everything starts from zero
    TKB16SecondaryHeader secondary;
    secondary.StartYear = 5;
    ReadKV4DATFile(Dir + "kv4.dat", primary, secondary);
    EXPECT_EQ(primary.LoggerNum, 0);
    // Lines D0 to D14 land 16 bytes further on, and D16 to D31 land 48 further on: 16 + 48 = 64
    // and 31 + 48 = 79.
    EXPECT_EQ(primary.FunctionMode, 0x11);  // D0 -> byte 16
    EXPECT_EQ(primary.Bytes()[30], 0x2E);    // D14 -> byte 30
    EXPECT_EQ(primary.MaxRAM, 0);            // D15 is not used
    EXPECT_EQ(primary.SpanAndZero[0], 1);    // D16 -> byte 64
    EXPECT_EQ(primary.SpanAndZero[15], 255); // D31 -> byte 79
    EXPECT_EQ(primary.XORParity, 0);
    EXPECT_EQ(secondary.CountUntilStartMin, 0x0102);
    EXPECT_EQ(secondary.CountBetweenAvg, 0xABCD);
    EXPECT_EQ(secondary.StartYear, 0);
}

TEST(LegacyKV4Files, DatErrors) {
    TKB16PrimaryHeader primary;
    TKB16SecondaryHeader secondary;
    std::string lines;
    // One line short of the 48 needed; the line added below makes the same text valid.
    for (int i = 0; i < 47; ++i) lines += "1\r\n";
    EXPECT_THROW(ReadKV4DATText(lines, primary, secondary), std::runtime_error);
    lines += "1\r\n";
    EXPECT_NO_THROW(ReadKV4DATText(lines, primary, secondary));
    // Only one character changes, so the line count still holds and the number conversion is what
    // fails.
    lines.replace(0, 1, "x");
    EXPECT_THROW(ReadKV4DATText(lines, primary, secondary), EConvertError);
    EXPECT_THROW(ReadKV4DATFile(Dir + "missing.dat", primary, secondary), std::runtime_error);
}

}  // namespace
