// Any bytes loaded as a processed data file: the reader must end with a result
// (possibly an error) and never crash, also when a second file follows.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "viewing/model/PrnReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TDataViewModel view;
    TSiteDownloadSeriesControls controls;
    std::vector<TSiteDownloadAxis> axes;
    TPrnLoadOptions options;
    options.EstimateSpringThaw = true;
    LoadPRNData(text, view, controls, axes, options);
    options.ChannelPrefix = "MIN-";
    LoadPRNData(text, view, controls, axes, options);
    return 0;
}
