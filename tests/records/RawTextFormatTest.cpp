// The RAW text format: the header-line reader's accept and refuse cases, data
// lines, partial downloads and the joining of sectors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "logger/records/RawTextFormat.h"
#include "util/ConvertError.h"

namespace {

const std::string AllF(128, 'F');

// Header lines: 160 or 320 digits are whole headers; other even lengths give the
// bytes they hold and are refused with the length; odd lines and stray characters
// give no bytes.
TEST(RawHeaderLine, AcceptsWholeHeadersAndRefusesTheRestWithAReason) {
    using S = TRawHeaderLineStatus;
    const std::string hex320 = [] {
        std::string s;
        for (int i = 0; i < 160; ++i) s += BinToHex(TBytes{uint8_t(i + 1)});
        return s;
    }();
    std::string lower = hex320;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string notHex = hex320;
    notHex[101] = 'G';
    std::string blank = hex320;
    blank[0] = ' ';
    const std::string unpaired = "There is a error in the raw file.  One of the 2 character Hex values is unpaired";
    const std::string illegal = "Illegal character in hex string";
    auto length = [](int n) {
        return "A RAW header line is 160 or 320 hex digits; this one has " + std::to_string(n) + ".";
    };
    struct TCase {
        const char* Name;
        std::string Line;
        S Status;
        int Bytes;
        std::string Reason;
    } cases[] = {
        {"160 bytes", hex320, S::Whole, 160, ""},
        {"lower case", lower, S::Whole, 160, ""},
        {"80 bytes of an older writer", hex320.substr(0, 160), S::Whole, 80, ""},
        {"one digit too many", hex320 + "7", S::Unpaired, 0, unpaired},
        {"one digit short", hex320.substr(0, 319), S::Unpaired, 0, unpaired},
        {"odd and not hex", "0G1", S::Unpaired, 0, unpaired},
        {"one byte short", hex320.substr(0, 318), S::OtherLength, 159, length(318)},
        {"longer than a header", hex320 + "0102", S::OtherLength, 160, length(324)},
        {"one byte more than 80", hex320.substr(0, 162), S::OtherLength, 81, length(162)},
        {"short", hex320.substr(0, 100), S::OtherLength, 50, length(100)},
        {"empty", "", S::OtherLength, 0, length(0)},
        {"a stray letter", notHex, S::NotHex, 0, illegal},
        {"a blank", blank, S::NotHex, 0, illegal},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRawHeaderLine h = ReadRawHeaderLine(c.Line);
        EXPECT_EQ(h.Status, c.Status);
        EXPECT_EQ(h.Whole(), c.Status == S::Whole);
        EXPECT_EQ(h.BytesRead, c.Bytes);
        EXPECT_EQ(h.Reason, c.Reason);
        for (int k = 0; k < 160; ++k)
            ASSERT_EQ(h.Header[size_t(k)], k < c.Bytes ? k + 1 : 0) << k;
    }
}

TEST(RawDataLines, WrittenInUpperCaseAndReadBackAsOneStream) {
    TBytes data(130);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37);
    TRawFileStrings lines;
    AppendRawDataLines(data, lines);
    ASSERT_EQ(lines.size(), 3u + 1);
    EXPECT_EQ(lines[0], BinToHex(data.data(), 64));
    EXPECT_EQ(lines[2], BinToHex(data.data() + 128, 2) + std::string(124, 'F'));
    EXPECT_EQ(lines[3], AllF);
    for (const std::string& l : lines) EXPECT_EQ(l.find_first_of("abcdef"), std::string::npos) << l;

    TBytes stream;
    for (const std::string& l : lines) ASSERT_TRUE(AppendRawDataLine(l, stream));
    ASSERT_EQ(stream.size(), 4u * 64);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), stream.begin()));
    EXPECT_TRUE(std::all_of(stream.begin() + 130, stream.end(), [](uint8_t b) { return b == 0xFF; }));

    // Lower case and short lines are read; an odd line adds nothing and says why;
    // a stray character throws and adds nothing.
    stream = {9};
    ASSERT_TRUE(AppendRawDataLine("0a", stream));
    std::string message;
    EXPECT_FALSE(AppendRawDataLine("0A1", stream, &message));
    EXPECT_EQ(message, UnpairedHexMessage);
    EXPECT_THROW(AppendRawDataLine("0A1G", stream), EConvertError);
    EXPECT_EQ(stream, (TBytes{9, 0x0A}));
}

TEST(RawPartialDownload, RewritesTheStopPointerOrSaysWhyNot) {
    TRawFileStrings empty;
    std::string error;
    EXPECT_FALSE(WritePartialDownload({1, 2}, empty, error, 200));
    // The system's text, then why.
    EXPECT_EQ(error, "Writing a partial download failed. The RAW text has no header line.");

    TRawFileStrings headerOnly{std::string(320, '0')};
    error.clear();
    ASSERT_TRUE(WritePartialDownload({}, headerOnly, error, 0x1234));
    EXPECT_EQ(headerOnly.size(), 3u);  // nothing read: only the closing lines
    EXPECT_EQ(headerOnly[0].substr(92, 4), "1234");
    EXPECT_EQ(headerOnly[0].substr(0, 92), std::string(92, '0'));
    EXPECT_EQ(headerOnly[0].substr(96), std::string(224, '0'));

    // A header line that is not a whole header is not rewritten from a guess.
    TRawFileStrings bad{std::string(318, '0')};
    error.clear();
    EXPECT_FALSE(WritePartialDownload({1, 2}, bad, error, 200));
    EXPECT_EQ(error, "Writing a partial download failed. A RAW header line is 160 or 320 hex digits; "
                     "this one has 318.");
    EXPECT_EQ(bad, TRawFileStrings{std::string(318, '0')});
}

// A sector's RAW text: header line, then `data` as lines.
TRawFileStrings SectorText(uint8_t headerByte, const TBytes& data) {
    TLoggerHeader header{};
    header.fill(headerByte);
    TRawFileStrings lines{BinToHex(header.data(), 160)};
    AppendRawDataLines(data, lines);
    return lines;
}

TEST(AddRawStringsTest, SectorsJoinWithoutStampsOrPadding) {
    struct TCase {
        const char* name;
        uint8_t sixth;
        size_t stamp;
    };
    const TCase cases[] = {
        {"sixth byte is a stamp byte", 0x85, 6},
        {"sixth byte is plain data", 0x12, 5},
        {"sixth byte is a marker", 0xFC, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBytes first(100);
        for (size_t i = 0; i < first.size(); ++i) first[i] = uint8_t(i);
        TBytes second = {0x81, 0x82, 0x83, 0x84, 0x85, c.sixth, 0x20, 0x21};
        for (int i = 0; i < 70; ++i) second.push_back(uint8_t(0x30 + i % 40));

        TRawFileStrings joined;
        AddRawStrings(joined, SectorText(0x11, first), 1);
        ASSERT_EQ(joined.size(), 1u + 2 + 1);
        EXPECT_EQ(joined[0].substr(156, 2), "01");  // header byte 78 = sector

        AddRawStrings(joined, SectorText(0x22, second), 2);
        EXPECT_EQ(joined[0].substr(0, 2), "22");
        EXPECT_EQ(joined[0].substr(156, 2), "02");
        // First sector: one full line, then its 36 remaining bytes without padding.
        EXPECT_EQ(joined[2], BinToHex(first.data() + 64, 36));
        // Second sector: its first line without the stamp, the rest as written.
        EXPECT_EQ(joined[3], BinToHex(second.data() + c.stamp, 64 - c.stamp));
        EXPECT_EQ(joined[4], BinToHex(second.data() + 64, second.size() - 64) +
                                 std::string(128 - 2 * (second.size() - 64), 'F'));
        EXPECT_EQ(joined.back(), AllF);
        EXPECT_EQ(joined.size(), 6u);
    }
}

TEST(AddRawStringsTest, PaddingLineOfAFullLastLineGoesAltogether) {
    TBytes first(128, 0x41);
    TRawFileStrings joined;
    AddRawStrings(joined, SectorText(0x11, first), 1);
    ASSERT_EQ(joined.size(), 5u);  // header, 2 lines, padding line, closing line
    AddRawStrings(joined, SectorText(0x22, TBytes(10, 0x90)), 2);
    ASSERT_EQ(joined.size(), 1u + 2 + 1 + 1);
    EXPECT_EQ(joined[2], BinToHex(TBytes(64, 0x41)));
    // The seam line keeps its padding, less the stamp.
    EXPECT_EQ(joined[3], BinToHex(TBytes(4, 0x90)) + std::string(108, 'F'));
    EXPECT_EQ(joined[4], AllF);
}

TEST(AddRawStringsTest, ASectorWithABadHeaderLineLeavesTheJoinedTextAlone) {
    TRawFileStrings joined;
    ASSERT_TRUE(AddRawStrings(joined, SectorText(0x11, TBytes(10, 0x41)), 1));
    const TRawFileStrings before = joined;
    TRawFileStrings sector = SectorText(0x22, TBytes(10, 0x90));
    sector[0] += "0";
    std::string error;
    EXPECT_FALSE(AddRawStrings(joined, sector, 2, &error));
    EXPECT_EQ(error, "The sector's RAW header line cannot be read: There is a error in the raw file.  One of "
                     "the 2 character Hex values is unpaired");
    EXPECT_EQ(joined, before);
}

}  // namespace
