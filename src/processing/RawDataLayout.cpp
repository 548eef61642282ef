/*
 * Derives the start marker length and the record byte counts from header flags alone, without
 * looking at the recorded data.
 */
#include "processing/RawDataLayout.h"

int TotalChannels(const TDecodedLoggerHeader& header) {
    if (header.IsGZLogger) return 25;
    if (header.IsGVLogger) return 11;
    return 8;
}

int NumberOfDateMarkers(const TDecodedLoggerHeader& header) {
    if (!IsGeneration2Logger(header)) return 5;
    // The minor version matters only within major 4: 4.1 gives 5, while 4.2 and 5.0 give 6.
    if (header.MajorVersion > 4) return 6;
    if (header.MajorVersion == 4 && header.MinorVersion > 1) return 6;
    return 5;
}

int AnalogRecordSize(const TDecodedLoggerHeader& header) {
    int size = 0;
    const int perChannel = header.DoublePrecision ? 2 : 1;
    for (int n = 1; n <= TotalChannels(header); ++n)
        if (header.AnalogActive[n]) size += perChannel;
    return size;
}

int RecordSize(const TDecodedLoggerHeader& header) {
    int size = AnalogRecordSize(header);
    // Flag 8 stands for the strobe count's second byte; with AccumOverflow, flags 6 to 8 account
    // for three of its four.
    for (int n = 1; n <= 8; ++n)
        if (header.AccumActive[n]) ++size;
    if (header.ParallelsEnabled) ++size;
    if (header.StrobeAccumEnabled) ++size;
    return size;
}

int StrobeCountBytes(const TDecodedLoggerHeader& header) {
    if (!header.StrobeAccumEnabled) return 0;
    // Tested before AccumActive[8], so both set gives 4, not 2.
    if (header.AccumOverflow) return 4;
    if (header.AccumActive[8]) return 2;
    return 1;
}
