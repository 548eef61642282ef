#pragma once
// The text of the notepad commands (notepad, admin-notepad): where it comes from
// (--text or --file) and where a read goes (standard output or --out FILE).

#include <string>

class TCliLoggerSession;

// The text to write: --text, or the bytes of --file. False after reporting.
bool CliNotepadInput(TCliLoggerSession& session, const std::string& text, const std::string& file,
                     std::string& content);
// The text read: to `out` (written whole under a temporary name), or standard
// output with a line end. False after reporting.
bool CliNotepadOutput(TCliLoggerSession& session, const std::string& out, const std::string& content);
