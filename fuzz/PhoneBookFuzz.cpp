// Phone book reader: any text gives a list of entries without failing.
#include <cstdint>
#include <string_view>

#include "projects/PhoneBookUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const TPhoneBookRow& row : ReadPhoneBookText(text))
        if (row.Site == "Index" || row.Site == "Defaults") __builtin_trap();
    return 0;
}
