/*
 * Estimates recording time by dividing free bytes by the bytes one day of recording takes. The
 * daily bytes are the samples per day times the record size, plus a day marker.
 */
#include "processing/MemoryFillEstimate.h"

#include "processing/RawDataLayout.h"

int MemFillRecordSize(const TDecodedLoggerHeader& h) {
    int size = 0;
    if (h.AnalogsEnabled) size += AnalogRecordSize(h);
    if (h.AccumEnabled)
        for (int n = 1; n <= 8; ++n)
            if (h.AccumActive[n]) ++size;
    if (h.ParallelsEnabled) ++size;
    if (h.StrobeAccumEnabled) ++size;
    return size;
}

int SamplesPerDay(const TDecodedLoggerHeader& h) {
    if (h.SampleRate.Hour == 24) return 1;
    const int rate = h.SampleRate.Hour * 3600 + h.SampleRate.Min * 60 + h.SampleRate.Sec;
    if (rate == 0) return 0;
    int samples = 86400 / rate;
    // A started interval counts as a sample: a rate of 00:07:00 is 420 seconds, 86400 / 420 leaves
    // a remainder, and 205 becomes 206.
    if (86400 % rate != 0) ++samples;
    return samples == 0 ? 1 : samples;
}

double CalcMemFill(const TDecodedLoggerHeader& h) {
    const int samples = SamplesPerDay(h);
    // Without this, only the day marker would count and the estimate would be huge.
    if (samples == 0) return 0.0;
    const double recordBytes = MemFillRecordSize(h);
    const double bytesPerDay = samples * recordBytes + 3;  // + the day marker

    double days;
    if (IsGeneration2Logger(h)) {
        const double freeInCurrent = double(h.MaxRAM) - h.MemStopPointer - recordBytes - 3;
        const double usableEmpty =
            double(h.MaxRAM) - SizeOfHeader - SizeOfFirstDateStamp - recordBytes - 3;
        // Sectors form a ring. With 8 sectors, start 6 and current 1, used is 1 + 8 - 6 = 3,
        // leaving 8 - 3 - 1 = 4 empty.
        const int used = h.CurrentSector >= h.StartSector
                             ? h.CurrentSector - h.StartSector
                             : h.CurrentSector + h.TotalSectors - h.StartSector;
        const double freeBytes = freeInCurrent + usableEmpty * (h.TotalSectors - used - 1);
        days = freeBytes / bytesPerDay;
    } else {
        days = (double(h.MaxRAM) - SizeOfHeader - 512) / bytesPerDay;
    }
    if (h.ReadingsPerWakeup > 1) days /= 2;
    return days;
}
