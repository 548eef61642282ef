// The options window's checks and the values its use-default boxes fill in.

#include <gtest/gtest.h>

#include "settings/ProjectOptionsChecks.h"
#include "util/ConvertError.h"

namespace {

// Each row gets fresh settings holding 4800, a speed no row asks for, so both a stored value and
// an untouched field can be told apart. The refused texts cover a real number that is not listed
// (300), a near miss (115000), trailing junk, and "$2580", which is 9600 in hexadecimal notation.
TEST(ProjectOptionsChecks, DirectBaudRateMustBeOneOfTheListedSpeeds) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {{"1200", true},  {"115200", true}, {"921600", true}, {"300", false},
                 {"115000", false}, {"", false},    {"9600x", false}, {"$2580", false}};
    for (const auto& c : cases) {
        TDirectCommunicationSettings s(2);
        s.BaudRate = 4800;
        std::string message;
        EXPECT_EQ(ApplyDirectBaudRateText(c.text, s, message), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::to_string(s.BaudRate), c.text);
        } else {
            EXPECT_EQ(s.BaudRate, 4800) << c.text;
            // The message quotes the text as typed, so the empty text gives a message that starts
            // with the space.
            EXPECT_EQ(message, std::string(c.text) + " is not a valid baud rate");
        }
    }
}

TEST(ProjectOptionsChecks, PortSelectorNumberFollowsTheFirstThreeCharacters) {
    TDirectCommunicationSettings s;
    // "COM12" loses its first three characters and the remaining "12" becomes the port. The later
    // calls reuse the same settings, so 12 must survive both the empty selector and the one that
    // throws.
    ApplyComPortSelector("COM12", s);
    EXPECT_EQ(s.DefaultComPort, 12);
    ApplyComPortSelector("", s);
    EXPECT_EQ(s.DefaultComPort, 12);
    EXPECT_THROW(ApplyComPortSelector("COMx", s), EConvertError);
    EXPECT_EQ(s.DefaultComPort, 12);
}

TEST(ProjectOptionsChecks, UseDefaultBoxesFillTheWindowValues) {
    TDirectCommunicationSettings d1(1), d2(2);
    // The fields start away from the expected defaults, so each check on d1 proves that the fill
    // wrote the field.
    d1.BaudRate = 1200;
    d1.WaitForStarToSendSetClock = false;
    d1.MaximumLatency = d2.MaximumLatency = 77;
    d1.DownloadBlockSize = d2.DownloadBlockSize = 1;
    FillDirectTimeOutDefaults(d1, 1);
    FillDirectTimeOutDefaults(d2, 2);
    EXPECT_EQ(d1.TimeOut, 4);  // 1200 baud
    EXPECT_EQ(d1.RetriesOnErrors, 2);
    EXPECT_TRUE(d1.WaitForStarToSendSetClock);
    EXPECT_EQ(d1.DownloadBlockSize, 64);
    EXPECT_EQ(d1.MaximumLatency, 0);
    EXPECT_EQ(d2.TimeOut, 2);
    EXPECT_FALSE(d2.WaitForStarToSendSetClock);
    EXPECT_EQ(d2.DownloadBlockSize, 512);

    const struct {
        const char* what;
        TCommunicationSettings filled;
        TTimingDefaults expected;
    } rows[] = {
        {"modem", [] { TModemCommunicationSettings s; FillModemTimeOutDefaults(s, 1); return TCommunicationSettings(s); }(),
         {4, 4, true, true, true, 675, 10, 64}},
        {"gen2 modem", [] { TModemCommunicationSettings s; FillModemTimeOutDefaults(s, 2); return TCommunicationSettings(s); }(),
         {4, 4, false, false, false, 0, 0, 512}},
        {"socket", [] { TSocketCommunicationSettings s; FillSocketTimeOutDefaults(s, 1); return TCommunicationSettings(s); }(),
         {4, 1, false, false, false, 125, 0, 64}},
        {"gen2 socket", [] { TSocketCommunicationSettings s; FillSocketTimeOutDefaults(s, 2); return TCommunicationSettings(s); }(),
         {4, 1, false, false, false, 0, 0, 512}},
        {"packet", [] { TPacketCommunicationSettings s; FillPacketTimeOutDefaults(s, 1); return TCommunicationSettings(s); }(),
         {4, 1, false, false, false, 125, 0, 64}},
        {"gen2 packet", [] { TPacketCommunicationSettings s; FillPacketTimeOutDefaults(s, 2); return TCommunicationSettings(s); }(),
         {4, 1, false, false, false, 10, 0, 512}},
    };
    for (const auto& row : rows) {
        // The expected settings start as a copy of the filled ones, so a mismatch can come only
        // from a field that ApplyTimingDefaults writes.
        TCommunicationSettings expected = row.filled;
        ApplyTimingDefaults(expected, row.expected);
        EXPECT_EQ(row.filled, expected) << row.what;
    }
}

TEST(ProjectOptionsChecks, DirectBaudRateChangeWithDefaultsOn) {
    TDirectCommunicationSettings s;
    // 7 is a marker: 1200 baud replaces only the time-out, while 9600 baud replaces both values.
    s.RetriesOnErrors = 7;
    s.TimeOut = 7;
    DirectBaudRateChanged(s, 1200);
    EXPECT_EQ(s.TimeOut, 4);
    EXPECT_EQ(s.RetriesOnErrors, 7);
    DirectBaudRateChanged(s, 9600);
    EXPECT_EQ(s.TimeOut, 2);
    EXPECT_EQ(s.RetriesOnErrors, 2);
    s.TimeOut = 9;
    DirectBaudRateChanged(s, 115200);  // no rule for the fast speeds
    EXPECT_EQ(s.TimeOut, 9);
    // With the box off even 1200 baud, which gave 4 above, must leave the 9 alone.
    s.UseDefaultTimeOuts = false;
    DirectBaudRateChanged(s, 1200);
    EXPECT_EQ(s.TimeOut, 9);
}

}  // namespace
