/*
 * Translates between lines of bracketed macros and the files they ask to open. Incoming lines go
 * through SplitMacroLines and then PlanMacroBatch, which gives each usable Open macro a file name,
 * a prefix and a history code; OpenMacrosLine writes such a line.
 */
#include "app/MacroLines.h"

#include "app/FileDispatch.h"
#include "util/StringUtils.h"

std::vector<std::string> SplitMacroLines(const std::vector<std::string>& lines) {
    std::vector<std::string> macros;
    auto keep = [&](std::string_view part) {
        std::string t = Trim(part);
        if (!t.empty()) macros.push_back(std::move(t));
    };
    for (const std::string& line : lines) {
        std::string_view rest = line;
        size_t p;
        while ((p = rest.find("][")) != std::string_view::npos) {
            // p + 1 keeps the "]" with this part and leaves the "[" to begin the next: "[A][B]"
            // gives "[A]" and "[B]".
            keep(rest.substr(0, p + 1));
            rest = rest.substr(p + 1);
        }
        keep(rest);
    }
    return macros;
}

std::vector<TMacroOpen> PlanMacroBatch(const std::vector<std::string>& macros,
                                       const std::function<bool(const std::string&)>& isChartFile) {
    auto chart = [&](const std::string& f) { return isChartFile ? isChartFile(f) : FileIsGraph(f); };
    std::vector<TMacroOpen> opens;
    bool cleared = false;
    // Counts all macros in the batch, so one Open beside another kind of macro still gets a prefix
    // and code 8.
    const bool single = macros.size() == 1;
    for (const std::string& m : macros) {
        if (m.rfind("[Open(", 0) != 0) continue;
        size_t q1 = m.find('"');
        // With no first quote q2 becomes npos as well, so one test covers both missing quotes.
        size_t q2 = q1 == std::string::npos ? q1 : m.find('"', q1 + 1);
        if (q2 == std::string::npos) continue;
        TMacroOpen open;
        open.FileName = m.substr(q1 + 1, q2 - q1 - 1);
        open.Prefix = single ? "" : FilePrefixOf(open.FileName);
        open.HistoryCode = single ? 9 : 8;
        // Once a chart file has been found, cleared short-circuits the test and later files are
        // not checked.
        if (!cleared && chart(open.FileName)) open.ClearChartFirst = cleared = true;
        opens.push_back(std::move(open));
    }
    return opens;
}

std::string OpenMacrosLine(const std::vector<std::string>& fileNames) {
    std::string line;
    for (const std::string& f : fileNames)
        if (!f.empty() && f.find_first_of("\"\r\n") == std::string::npos) line += "[Open(\"" + f + "\")]";
    return line;
}
