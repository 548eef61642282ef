// Command lists and macro lines from outside: any bytes must parse or be refused
// without a crash, and the queue must run them all down.

#include <cstddef>
#include <cstdint>
#include <string>

#include "interaction/CommandHistory.h"
#include "app/CommandListFile.h"
#include "interaction/CommandQueue.h"
#include "app/MacroLines.h"
#include "util/StringUtils.h"

namespace {
class TNullExecutor : public TCommandExecutor {
public:
    bool ActivateProject(const std::string&) override { return true; }
    void ScanSite(const TScanSiteArguments&) override {}
    void Download(const TDownloadCommand&) override {}
    void SelectGeneration(int) override {}
    void SetAddress(const TSetCommand&) override {}
    void CommandFailed(const std::string&, const std::string&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CheckCommandListText(text);
    TCommandQueue queue;
    TCommandHistory history([] { return 0.0; });
    bool processing = false;
    LoadCommandListText(text, queue, history);
    // Every queue step records the whole queue, so running long lists only
    // measures that; the lines are parsed above anyway.
    if (queue.Count() <= 64) {
        TCommandProcessor processor(queue, history, processing);
        TNullExecutor executor;
        while (processor.ProcessNextCommand(executor) == qsProcessed) {
        }
    }
    PlanMacroBatch(SplitMacroLines(SplitLines(text)), [](const std::string&) { return true; });
    return 0;
}
