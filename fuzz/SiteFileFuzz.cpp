// Site file reader: any text either loads or throws std::runtime_error, and a
// failed load leaves the object as it was.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "projects/SiteDownloadUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TSiteDownload site;
    site.Files.Raw.Data = {1, 2, 3};
    site.SiteFileName = "before.lsf";
    try {
        site.LoadFromText(text, "fuzz.lsf");
        // What was read writes and reads back the same.
        const std::string saved = site.SaveToText();
        TSiteDownload again;
        again.LoadFromText(saved, "again.lsf");
        if (again.Files.Raw.Data != site.Files.Raw.Data || again.Files.Prn.Data != site.Files.Prn.Data)
            std::abort();
    } catch (const std::runtime_error&) {
        if (site.Files.Raw.Data != TBytes{1, 2, 3} || site.SiteFileName != "before.lsf") std::abort();
    }
    return 0;
}
