#pragma once
// The help pages (plain HTML, opened in the browser). They are installed in
// share/orvane/help and copied beside the programs of a build tree; a program
// folder seeded from an older installation may hold a copy too.

#include <QString>
#include <filesystem>

// share/orvane/help beside the running program, else help/ in the program
// folder; empty when neither holds the contents page.
std::filesystem::path HelpFolder(const std::filesystem::path& programFolder);

// The page a Help menu entry opens ("Help Files": the contents, "Getting Started
// Guide": the getting-started page); empty when it is not there.
std::filesystem::path HelpPage(const std::filesystem::path& programFolder, const QString& entry);

// Opens a help page in the desktop's browser; false when none could be started.
bool OpenHelpPage(const std::filesystem::path& page);
