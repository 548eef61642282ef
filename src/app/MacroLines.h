#pragma once
// Macro lines from other programs (the local "Macros" channel): each line may
// hold several macros "[Open("file")][Open("other")]"; an Open macro asks the
// program to open a file.

#include <functional>
#include <string>
#include <vector>

// Splits every line at each "][" (the "]" stays with the first part); every
// macro is trimmed; empty ones are dropped.
std::vector<std::string> SplitMacroLines(const std::vector<std::string>& lines);

struct TMacroOpen {
    std::string FileName;
    std::string Prefix;       // empty for a batch of one macro, else the file's prefix
    int HistoryCode = 0;      // 9 for a batch of one macro, 8 otherwise
    bool ClearChartFirst = false;
};

// The files a batch of macros opens: every macro beginning "[Open(" names the
// text between its first two double quotes; the first chart file clears the
// chart. Other macros (and Open macros without two quotes) are ignored.
std::vector<TMacroOpen> PlanMacroBatch(const std::vector<std::string>& macros,
                                       const std::function<bool(const std::string&)>& isChartFile = {});

// The line a second start of the program sends to the running one: an Open
// macro for each file ("[Open("a.prn")][Open("b.prn")]"). A name holding a
// double quote or a line break cannot be carried and is left out; no files give
// an empty line.
std::string OpenMacrosLine(const std::vector<std::string>& fileNames);
