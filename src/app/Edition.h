#pragma once
// The edition the program runs as, decided once at start-up from the program's
// path and its first argument, and handed to what shows or names it.

#include <string>
#include <vector>

enum TEdition { edFull, edViewer, edSingleLogger };

// The personality version of this build.
constexpr double OrvaneVersion = 4.0;

// Viewer when the program's path contains "umora" or the first argument is
// "/lumora".."/lumora4"; single-logger when the path contains "entrel" or the
// first argument is "/sentrel".."/sentrel4"; the full edition otherwise.
TEdition DecideEdition(const std::string& executablePath, const std::vector<std::string>& args);
// The viewer's own icon: path with "umora", or "/lumora" or "/lumora2" first.
bool UsesViewerIcon(const std::string& executablePath, const std::vector<std::string>& args);
const char* EditionTitle(TEdition edition);       // "Orvane 4", "Lumora 4", "Sentrel 4"
const char* EditionMarkerName(TEdition edition);  // "VestrelOrvane", "VestrelLumora", ...
