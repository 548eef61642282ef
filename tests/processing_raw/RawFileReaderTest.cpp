/*
 * Feeds hex text to the raw file reader and checks the three parts of its result: the header from
 * the first line, one byte stream joined from the lines after it, and the messages about skipped
 * lines. A line with an odd number of digits is reported and passed over, whereas an illegal
 * character or an empty text throws EConvertError. Strings built by hand cover the edge cases,
 * TRawBuilder gives a round trip, and the fixtures cover reading from disk.
 */
#include <gtest/gtest.h>

#include "processing/RawFileReader.h"
#include "support/RawBuilder.h"
#include "util/ConvertError.h"

namespace {

// Two digits make a byte, so Hex(64, 'F') is a line of 128 digits that decodes to 64 bytes of
// 0xFF.
std::string Hex(int bytes, char digit = 'A') { return std::string(size_t(bytes) * 2, digit); }

TEST(RawFileReader, HeaderLineLengthDecidesHeaderSize) {
    struct Case {
        size_t digits;
        int expectedBytes;
    };
    // 160 digits: an 80-byte header; more than 160: up to 160 bytes.
    const Case cases[] = {{160, 80}, {162, 81}, {200, 100}, {320, 160}, {400, 160}, {100, 50},
                          {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        std::string line(c.digits, '1');
        auto raw = ReadRawText(line + "\r\n");
        EXPECT_EQ(raw.HeaderBytesRead, c.expectedBytes);
        // Bytes the line did not supply must be zero. The assertion ends the test at the first
        // wrong byte instead of reporting up to 160 of them.
        for (int k = 0; k < 160; ++k)
            ASSERT_EQ(raw.Header[size_t(k)], k < c.expectedBytes ? 0x11 : 0) << k;
        EXPECT_TRUE(raw.Messages.empty());
        EXPECT_TRUE(raw.DataStream.empty());
    }
}

TEST(RawFileReader, UnpairedLinesAreReportedAndSkipped) {
    // An odd header line leaves the header zero; an odd data line adds nothing and
    // reading goes on.
    std::string text = std::string(321, 'C') + "\r\n" + "0102\r\n" + "ABC\r\n" + "0304\r\n";
    auto raw = ReadRawText(text);
    EXPECT_EQ(raw.Header, TLoggerHeader{});
    EXPECT_EQ(raw.DataStream, (TBytes{1, 2, 3, 4}));
    // Two messages, one for the 321 digits of the header and one for ABC. The check must stop the
    // test on failure because the next lines index the list.
    ASSERT_EQ(raw.Messages.size(), 2u);
    EXPECT_EQ(raw.Messages[0], UnpairedHexMessage);
    EXPECT_EQ(raw.Messages[1], UnpairedHexMessage);
}

TEST(RawFileReader, IllegalCharacterEndsReadingWithNoResult) {
    // The bad lines all have an even length, so the check for unpaired digits cannot be what stops
    // them. In the last one the bad character follows sixteen good digits.
    const char* texts[] = {
        "00\r\n0G\r\n",                        // in a data line
        "0X\r\n0102\r\n",                      // in the header line
        "00\r\n0102  \r\n",                    // blanks are not digits
        "00\r\n0102\r\nFFFFFFFFFFFFFFFF-1\r\n",
    };
    for (const char* text : texts) {
        TRawFileData raw;
        // A marker value: it must survive even where good lines were decoded before the bad one,
        // so the result may be handed over only after the whole text has been read.
        raw.DataStream = {9};
        try {
            ReadRawText(text, raw);
            ADD_FAILURE() << "no error for " << text;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Illegal character in hex string");
        }
        EXPECT_EQ(raw.DataStream, TBytes{9}) << "the result is left as it was";
    }
}

TEST(RawFileReader, EmptyTextIsAnError) {
    // No line at all differs from an empty first line, which is accepted as a header of 0 bytes.
    EXPECT_THROW(ReadRawText(""), EConvertError);
}

TEST(RawFileReader, HeaderLineOnlyIsAnEmptyRecording) {
    // The last line counts whether or not a line break closes it.
    for (const char* end : {"", "\r\n", "\n"}) {
        auto raw = ReadRawText(Hex(160, '0') + end);
        EXPECT_EQ(raw.HeaderBytesRead, 160);
        EXPECT_TRUE(raw.DataStream.empty());
        EXPECT_TRUE(raw.Messages.empty());
    }
}

TEST(RawFileReader, LineBreaksCaseAndLineLengths) {
    // Mixed line ends, lower-case digits, short lines at a sector seam and empty
    // lines all give one continuous stream.
    std::string text = Hex(160, '0') + "\n" + "0a0B\r\n" + "ff\r" + "\r\n" + "\n" + "7f80" +
                       "\n" + Hex(64, 'F') + "\r\n";
    auto raw = ReadRawText(text);
    // These five bytes shift the 64 that follow off any 64-byte boundary, so the reader cannot
    // rely on full lines.
    TBytes expected = {0x0A, 0x0B, 0xFF, 0x7F, 0x80};
    expected.insert(expected.end(), 64, 0xFF);
    EXPECT_EQ(raw.DataStream, expected);
    EXPECT_TRUE(raw.Messages.empty());
}

TEST(RawFileReader, ReadsWhatTheBuilderWrote) {
    TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::GZ);
    h.AnalogsEnabled = true;
    // Channel 25 exists only on a GZ, so finding it again shows that the logger type and the
    // highest channel flag both came through.
    h.AnalogActive[1] = h.AnalogActive[25] = true;
    h.UnitNumber = 17;
    TRawBuilder builder(h);
    builder.StartMarker(EncodeDateTime(2026, 1, 31, 23, 0, 0, 0));
    // Seventy bytes do not fit on one line of 64, so the stream has to be joined from several.
    for (int i = 0; i < 70; ++i) builder.Byte(uint8_t(i));
    builder.EndMark();

    for (bool lower : {false, true}) {
        TRawTextOptions options;
        options.LowerCase = lower;
        auto raw = ReadRawText(builder.Text(options));
        EXPECT_EQ(raw.Header, builder.Header());
        EXPECT_EQ(raw.DecodedHeader.UnitNumber, 17);
        EXPECT_TRUE(raw.DecodedHeader.IsGZLogger);
        EXPECT_TRUE(raw.DecodedHeader.AnalogActive[25]);
        const TBytes& stream = builder.Stream();
        // Comparing and padding checks below step through the read data by the length of the
        // written stream, so it must be at least that long.
        ASSERT_GE(raw.DataStream.size(), stream.size());
        EXPECT_TRUE(std::equal(stream.begin(), stream.end(), raw.DataStream.begin()));
        // Padding to whole lines of 64 bytes plus the closing line, all 0xFF.
        EXPECT_EQ(raw.DataStream.size() % 64, 0u);
        // Rounds up to whole lines and adds one: a stream of 77 bytes would give 128 + 64 = 192.
        EXPECT_EQ(raw.DataStream.size(), (stream.size() + 63) / 64 * 64 + 64);
        EXPECT_TRUE(std::all_of(raw.DataStream.begin() + long(stream.size()),
                                raw.DataStream.end(), [](uint8_t b) { return b == 0xFF; }));
    }

    TRawTextOptions shortHeader;
    shortHeader.ShortHeader = true;
    auto raw = ReadRawText(builder.Text(shortHeader));
    EXPECT_EQ(raw.HeaderBytesRead, 80);
    EXPECT_TRUE(std::equal(raw.Header.begin(), raw.Header.begin() + 80, builder.Header().begin()));
    EXPECT_TRUE(std::all_of(raw.Header.begin() + 80, raw.Header.end(),
                            [](uint8_t b) { return b == 0; }));
}

TEST(RawFileReader, FixtureFiles) {
    const std::string dir = ORVANE_TEST_DATA "/processing_raw/";
    auto raw = ReadRawFile(dir + "kb16_two_channels.raw");
    EXPECT_TRUE(raw.DecodedHeader.IsKB16);
    EXPECT_EQ(raw.DecodedHeader.UnitNumber, 5);
    // The trailing blank belongs to the stored text and is not trimmed.
    EXPECT_EQ(raw.DecodedHeader.UnitDescription, "CREEK BANK ");
    EXPECT_TRUE(raw.DecodedHeader.AnalogActive[1] && raw.DecodedHeader.AnalogActive[2]);
    ASSERT_GE(raw.DataStream.size(), 7u);
    // The marker byte is 0x80 plus the month, so March is 0x83.
    EXPECT_EQ(raw.DataStream[0], 0x80 + 3);  // start marker month
    EXPECT_THROW(ReadRawFile(dir + "illegal_character.raw"), EConvertError);
    EXPECT_THROW(ReadRawFile(dir + "no_such_file.raw"), std::runtime_error);
}

}  // namespace
