/*
 * Moves notepad text between the command line, files and standard output. Both functions report a
 * failure through the session and return false, which leaves the caller only the exit status to
 * choose.
 */
#include "CliNotepadText.h"

#include <cstdio>

#include "CliLoggerSession.h"
#include "util/FileUtils.h"

bool CliNotepadInput(TCliLoggerSession& session, const std::string& text, const std::string& file,
                     std::string& content) {
    if (file.empty()) {
        content = text;
        return true;
    }
    if (TryReadFileText(file, content)) return true;
    session.Error("cannot read " + file);
    return false;
}

bool CliNotepadOutput(TCliLoggerSession& session, const std::string& out, const std::string& content) {
    if (out.empty()) {
        // Written by length, so a zero byte inside the text does not cut it short.
        std::fwrite(content.data(), 1, content.size(), stdout);
        std::fputc('\n', stdout);
        return true;
    }
    const TResult r = TryWriteFileAtomic(out, content);
    if (r.ok()) return true;
    session.Error("cannot write " + out + ": " + r.Message());
    return false;
}
