/*
 * Supplies the default timing values for each connection kind and logger generation and fills new
 * settings objects with them. Each constructor sets its baud rate, picks a row through its kind's
 * lookup function and copies it with ApplyTimingDefaults. The lookups are also public, so the same
 * rows can be applied again later.
 */
#include "settings/CommunicationSettings.h"

namespace {

//                                   retries timeout  wait   clock  end    latency ichar block
constexpr TTimingDefaults kDirect1 = {2, 2, false, true, false, 0, 0, 64};
// Values are matched to TTimingDefaults by position, so a new or moved member there means changing
// each row; swapping two neighbours of the same type would still compile.
constexpr TTimingDefaults kDirect2 = {2, 2, false, false, false, 0, 0, 512};
// Read by column: 4 retries, timeout 4, all three waits on, latency 675, inter-character delay 10,
// block size 64.
constexpr TTimingDefaults kModem1 = {4, 4, true, true, true, 675, 10, 64};
constexpr TTimingDefaults kModem2 = {4, 4, false, false, false, 0, 0, 512};
constexpr TTimingDefaults kSocket1 = {4, 4, false, false, false, 900, 0, 64};
constexpr TTimingDefaults kSocket2 = {4, 4, false, false, false, 0, 0, 512};
constexpr TTimingDefaults kPacket1 = {4, 1, false, false, false, 125, 0, 64};
constexpr TTimingDefaults kPacket2 = {4, 1, false, false, false, 0, 0, 512};

}  // namespace

// Leaves BaudRate and UseDefaultTimeOuts alone, so reapplying a row keeps the chosen speed.
void ApplyTimingDefaults(TCommunicationSettings& settings, const TTimingDefaults& row) {
    settings.RetriesOnErrors = row.RetriesOnErrors;
    settings.TimeOut = row.TimeOut;
    settings.WaitForStarToSend = row.WaitForStarToSend;
    settings.WaitForStarToSendSetClock = row.WaitForStarToSendSetClock;
    settings.WaitForStartAtEnd = row.WaitForStartAtEnd;
    settings.MaximumLatency = row.MaximumLatency;
    settings.InterCharacterDelay = row.InterCharacterDelay;
    settings.DownloadBlockSize = row.DownloadBlockSize;
}

// Only 2 selects the second generation; any other number, such as 0, gets the first generation's
// row. The reference is to a constant that lives as long as the program.
const TTimingDefaults& DirectTimingDefaults(int generation) {
    return generation == 2 ? kDirect2 : kDirect1;
}
const TTimingDefaults& ModemTimingDefaults(int generation) {
    return generation == 2 ? kModem2 : kModem1;
}
const TTimingDefaults& SocketTimingDefaults(int generation) {
    return generation == 2 ? kSocket2 : kSocket1;
}
const TTimingDefaults& PacketTimingDefaults(int generation) {
    return generation == 2 ? kPacket2 : kPacket1;
}

TDirectCommunicationSettings::TDirectCommunicationSettings(int generation) {
    BaudRate = generation == 2 ? 115200 : 4800;
    ApplyTimingDefaults(*this, DirectTimingDefaults(generation));
}

TModemCommunicationSettings::TModemCommunicationSettings(int generation) {
    // Both generations start at the same modem speed; only the timing row differs.
    BaudRate = 2400;
    ApplyTimingDefaults(*this, ModemTimingDefaults(generation));
}

TSocketCommunicationSettings::TSocketCommunicationSettings(int generation) {
    BaudRate = 4800;
    ApplyTimingDefaults(*this, SocketTimingDefaults(generation));
}

TPacketCommunicationSettings::TPacketCommunicationSettings(int generation) {
    // The second generation's packet default really is 115000, not 115200: stored
    // settings files rely on it.
    BaudRate = generation == 2 ? 115000 : 4800;
    ApplyTimingDefaults(*this, PacketTimingDefaults(generation));
}
