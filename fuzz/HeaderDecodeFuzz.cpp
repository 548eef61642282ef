// The header codecs on any bytes: the 160-byte logger header and the 81-byte
// primary header are decoded, encoded and decoded again; the configuration list
// is made, inserted and extracted; the input is also taken as a logger address and
// a warm-up text. Encoding a decoded header must be stable (a second round gives
// the same bytes) and a list made from a decoded header must always insert.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "logger/records/ConfigurationList.h"
#include "logger/records/LoggerAddress.h"
#include "logger/records/LoggerHeader.h"
#include "logger/records/PrimaryHeader.h"
#include "logger/records/WarmUpCodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TLoggerHeader header{};
    std::memcpy(header.data(), data, size < header.size() ? size : header.size());

    TDecodedLoggerHeader decoded;
    OrmDecodeLoggerHeader(header, decoded);
    TLoggerHeader once, twice;
    EncodeLoggerHeader(decoded, once);
    EncodeLoggerHeader(DecodedLoggerHeader(once), twice);
    if (once != twice) std::abort();

    TDatStrList list;
    OrmMakeDatFromDecodedHeader(list, decoded);
    if (list.size() != 48 && list.size() != 64) std::abort();
    TLoggerHeader written = header;
    if (!OrmInsertDatFile(list, written)) std::abort();
    uint8_t number = 0;
    std::string description;
    TDatStrList back;
    OrmExtractDatFile(written, number, back, description);

    TKB16PrimaryHeader primary;
    std::memcpy(primary.Bytes(), data, size < TKB16PrimaryHeader::Size ? size : TKB16PrimaryHeader::Size);
    TKB16DecodedPrimaryHeader decodedPrimary;
    DecodePrimaryHeader(primary, decodedPrimary);
    TKB16PrimaryHeader encodedPrimary;
    EncodePrimaryHeader(decodedPrimary, encodedPrimary);
    if (encodedPrimary.XORParity != 0) std::abort();

    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)AddressType(text, size % 2 == 0);
    (void)LoggerGeneration(text);
    uint8_t code = KB16ExtendedDelayWarmupTimeBitCode(text);
    if (code % 4 != 0 || code > 124) std::abort();
    code = GVWarmupTimeBitCode(text);
    if (GVWarmupTimeBitCode(GVWarmupTimeString(code)) != code) std::abort();
    return 0;
}
