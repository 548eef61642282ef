/*
 * Finds the chart module on disk, loads it with dlopen and hands out its functions as one table.
 * OpenChartModule guards the work with a mutex and keeps the first success in static storage, so
 * later calls return the same table without loading again. A failed attempt is not remembered, and
 * the next call tries afresh. Open picks a path from Candidates, checks the module's interface
 * number and only then looks up the drawing functions.
 */
#include "CliChartLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Where the module may be: beside the program, then in the installed library
// folder (ORVANE_CLI_CHART_MODULE_DIR is relative to the installed program).
std::vector<fs::path> Candidates() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    const fs::path folder = ec ? fs::path() : program.parent_path();
    return {folder / ORVANE_CLI_CHART_MODULE, (folder / ORVANE_CLI_CHART_MODULE_DIR / ORVANE_CLI_CHART_MODULE).lexically_normal()};
}

// dlerror clears its message when read, so this is called once per failure, straight after the
// call that failed.
std::string LoaderReason() {
    const char* reason = dlerror();
    return reason ? reason : "unknown reason";
}

template <typename TFunction>
bool Find(void* handle, const char* name, TFunction& function, std::string& error) {
    function = reinterpret_cast<TFunction>(dlsym(handle, name));
    if (!function) error = "the chart module is not this program's: " + LoaderReason();
    return function != nullptr;
}

bool Open(TCliChartModule& module, std::string& error) {
    const std::vector<fs::path> candidates = Candidates();
    // Starts as the path beside the program, so when neither file exists the loader's message
    // names that one.
    fs::path chosen = candidates.front();
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (fs::exists(c, ec)) {
            chosen = c;
            break;
        }
    }
    // Opened even when it is missing: the loader's own reason names the file.
    void* handle = dlopen(chosen.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = "the chart module could not be loaded: " + LoaderReason();
        return false;
    }
    TCliChartInterfaceFunction interface = nullptr;
    bool ok = Find(handle, ORVANE_CLI_CHART_INTERFACE_NAME, interface, error);
    // The number is compared before any other function is looked up, since a module with another
    // number may take different arguments under the same names.
    if (ok && interface() != ORVANE_CLI_CHART_INTERFACE) {
        error = "the chart module " + chosen.string() + " belongs to another build of orvane-cli";
        ok = false;
    }
    ok = ok && Find(handle, ORVANE_CLI_CHART_START_NAME, module.Start, error) &&
         Find(handle, ORVANE_CLI_CHART_STOP_NAME, module.Stop, error) &&
         Find(handle, ORVANE_CLI_CHART_DRAW_FILE_NAME, module.DrawFile, error) &&
         Find(handle, ORVANE_CLI_CHART_DRAW_SITE_NAME, module.DrawSite, error);
    // Only a failure closes the handle. After success it is deliberately left open, because the
    // function pointers in the table are valid only while the module is loaded.
    if (!ok) dlclose(handle);
    return ok;
}

}  // namespace

const TCliChartModule* OpenChartModule(std::string& error) {
    static std::mutex lock;
    static TCliChartModule module;
    static bool opened = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!opened) {
        // Filled separately, so an attempt that fails halfway leaves no stray pointers in the
        // shared table.
        TCliChartModule found;
        if (!Open(found, error)) return nullptr;
        module = found;
        opened = true;
    }
    return &module;
}
