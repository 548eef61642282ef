// Notepad blocks as read from a logger or a site file: both decoders, and an
// encode of whatever decoded.
#include <cstring>

#include "sensors/SensorFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TOrmSensorFormat& format = *new TOrmSensorFormat;
    if (format.DecodeFromNotepad(data, size) == npOK) {
        TNotepadBlock block;
        format.EncodeToNotepad(block);
    }
    if (size >= 3 * 512) {
        TNotepadBlock b[3];
        for (int n = 0; n < 3; ++n) std::memcpy(b[n].data(), data + 512 * n, 512);
        if (format.DecodeFrom3Notepads(b[0], b[1], b[2]) == npOK) {
            TStringList strings;
            format.EncodeTo3Notepads(b[0], b[1], b[2], strings);
        }
    }
    return 0;
}
