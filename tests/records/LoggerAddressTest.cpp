/*
 * Checks how a logger address is sorted into a connection kind by AddressType and how
 * LoggerGeneration reads its G1 or G2 prefix. Both work from the text, so no logger is needed.
 */
#include <gtest/gtest.h>

#include "logger/records/LoggerAddress.h"

namespace {

TEST(LoggerAddress, ConnectionKind) {
    struct Case {
        const char* address;
        // Turns a bare IPv4 address from a socket into a packet connection; the COM and phone rows
        // that set it keep their kind.
        bool defaultToPackets;
        int expected;
    };
    const Case cases[] = {
        {"", false, atDirect},
        {"COM3", false, atDirect},
        {"G2COM3", false, atDirect},
        {"g1COM12", true, atDirect},
        {"/dev/ttyUSB0", false, atDirect},
        {"G2/dev/pts/7", false, atDirect},
        {"192.168.1.20", false, atSocket},
        {"192.168.1.20", true, atPacket},
        {"G1192.168.1.20", false, atSocket},
        {"P12", false, atPacket},
        {"G2P12", false, atPacket},
        {"R10.0.0.1:4001", false, atSocket},
        {"X1", false, atUnknown},
        {"com3", false, atUnknown},  // "COM" is matched as written
        {"p12", false, atUnknown},
        {"5551234", false, atPhoneNumber},
        {"1-555-123-4567", true, atPhoneNumber},
        {"10.0.0", false, atPhoneNumber},  // two dots: not an IPv4 address
        {"1.2.3.4.5", false, atPhoneNumber},
        {"G2", false, atPhoneNumber},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressType(c.address, c.defaultToPackets), c.expected)
            << '"' << c.address << '"' << (c.defaultToPackets ? " packets" : "");
}

// The prefix is two characters long and its letter may be in either case, unlike "COM". A lone G
// or another digit gives lgUnknown.
TEST(LoggerAddress, Generation) {
    EXPECT_EQ(LoggerGeneration(""), 0);
    EXPECT_EQ(LoggerGeneration("G1COM1"), lgGen1);
    EXPECT_EQ(LoggerGeneration("g1"), lgGen1);
    EXPECT_EQ(LoggerGeneration("G2P12"), lgGen2);
    EXPECT_EQ(LoggerGeneration("g2/dev/ttyUSB0"), lgGen2);
    EXPECT_EQ(LoggerGeneration("COM3"), lgUnknown);
    EXPECT_EQ(LoggerGeneration("G3COM1"), lgUnknown);
    EXPECT_EQ(LoggerGeneration("G"), lgUnknown);
}

}  // namespace
