/*
 * Classifies an address by its text alone, without trying to reach it. Both functions recognise
 * the generation prefix through HasGenerationPrefix(), and AddressType() cuts it off first, so
 * "G2P12" is judged as "P12" and gives atPacket.
 */
#include "logger/records/LoggerAddress.h"

namespace {

bool HasGenerationPrefix(std::string_view a, char digit) {
    return a.size() >= 2 && (a[0] == 'G' || a[0] == 'g') && a[1] == digit;
}

}  // namespace

int LoggerGeneration(std::string_view address) {
    if (address.empty()) return 0;
    if (HasGenerationPrefix(address, '1')) return lgGen1;
    if (HasGenerationPrefix(address, '2')) return lgGen2;
    return lgUnknown;
}

int AddressType(std::string_view address, bool defaultToPackets) {
    if (address.empty()) return atDirect;
    if (HasGenerationPrefix(address, '1') || HasGenerationPrefix(address, '2'))
        address.remove_prefix(2);
    // Ports and paths come before the letter scan, which would make "/dev/ttyUSB0" atUnknown. Case
    // matters: "com3" ends as atUnknown.
    if (address.substr(0, 3) == "COM") return atDirect;
    // Device paths name a port on this computer, like "COM3" does.
    if (!address.empty() && address[0] == '/') return atDirect;

    bool hasLetters = false;
    int dots = 0;
    for (char c : address) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) hasLetters = true;
        if (c == '.') ++dots;
    }
    if (hasLetters) {
        // A letter was found, so the address is not empty here.
        if (address[0] == 'P') return atPacket;
        if (address[0] == 'R') return atSocket;
        return atUnknown;
    }
    if (dots == 3) return defaultToPackets ? atPacket : atSocket;
    return atPhoneNumber;
}
