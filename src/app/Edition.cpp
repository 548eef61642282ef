/*
 * Picks which of three editions the program runs as, from the executable path and the first
 * argument, and maps an edition to its title and marker name. The full edition is the fallback
 * throughout.
 */
#include "app/Edition.h"

#include <initializer_list>

namespace {

bool OneOf(const std::vector<std::string>& args, std::initializer_list<const char*> switches) {
    if (args.empty()) return false;
    for (const char* s : switches)
        if (args[0] == s) return true;
    return false;
}

}  // namespace

TEdition DecideEdition(const std::string& executablePath, const std::vector<std::string>& args) {
    // Leaving out the first letter lets Lumora and lumora both match, anywhere in the path,
    // folders included. Tested first, so it wins over entrel.
    if (executablePath.find("umora") != std::string::npos ||
        OneOf(args, {"/lumora", "/lumora2", "/lumora3", "/lumora4"}))
        return edViewer;
    if (executablePath.find("entrel") != std::string::npos ||
        OneOf(args, {"/sentrel", "/sentrel2", "/sentrel3", "/sentrel4"}))
        return edSingleLogger;
    return edFull;
}

// /lumora3 and /lumora4 give the viewer edition but not its icon.
bool UsesViewerIcon(const std::string& executablePath, const std::vector<std::string>& args) {
    return executablePath.find("umora") != std::string::npos || OneOf(args, {"/lumora", "/lumora2"});
}

const char* EditionTitle(TEdition edition) {
    switch (edition) {
    case edViewer: return "Lumora 4";
    case edSingleLogger: return "Sentrel 4";
    case edFull: break;
    }
    return "Orvane 4";
}

const char* EditionMarkerName(TEdition edition) {
    switch (edition) {
    case edViewer: return "VestrelLumora";
    case edSingleLogger: return "VestrelSentrel";
    case edFull: break;
    }
    return "VestrelOrvane";
}
