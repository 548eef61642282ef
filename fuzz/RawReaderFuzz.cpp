// The RAW reader on any text: header line, data lines, odd lines, stray
// characters, any line breaks. It either throws EConvertError or returns a header
// and a data stream no longer than the text allows; the record size and the
// memory-fill estimate of whatever header it read must not crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "processing/MemoryFillEstimate.h"
#include "processing/RawDataLayout.h"
#include "processing/RawFileReader.h"
#include "util/ConvertError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TRawFileData raw;
    try {
        ReadRawText(text, raw);
    } catch (const EConvertError&) {
        return 0;
    }
    if (raw.DataStream.size() > size / 2) std::abort();
    if (raw.HeaderBytesRead < 0 || raw.HeaderBytesRead > 160) std::abort();
    const int recordSize = RecordSize(raw.DecodedHeader);
    if (recordSize < 0 || recordSize > 25 * 2 + 8 + 2) std::abort();
    volatile double days = CalcMemFill(raw.DecodedHeader);
    (void)days;
    (void)NumberOfDateMarkers(raw.DecodedHeader);
    return 0;
}
