#pragma once
// Logger addresses: the text a user types to reach a logger. An optional prefix
// "G1"/"g1" or "G2"/"g2" states the logger generation; the rest tells the kind of
// connection:
//   "COM3", "/dev/ttyUSB0", "/dev/pts/7"   a port on this computer (direct)
//   "P12"                                  a packet-radio or cellular gateway
//   "R..."                                 a TCP socket
//   "192.168.1.20"                         socket, or packets when so chosen
//   "5551234"                              a telephone number (modem)

#include <string_view>

// Connection kinds
constexpr int atUnknown = -1;
constexpr int atDirect = 0;
constexpr int atPhoneNumber = 1;
constexpr int atPacket = 2;
constexpr int atSocket = 3;

// Logger generations
constexpr int lgUnknown = -1;
constexpr int lgGen1 = 1;
constexpr int lgGen2 = 2;

// 1 or 2 for an address with a generation prefix, 0 for an empty address,
// lgUnknown otherwise.
int LoggerGeneration(std::string_view address);

// The connection kind of an address. A bare IPv4 address (digits and exactly three
// dots) is atPacket when `defaultToPackets`, else atSocket. A port name ("COM...")
// or a device path (starting with "/") is atDirect.
int AddressType(std::string_view address, bool defaultToPackets);
