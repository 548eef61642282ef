// orvane-cli notepad read|write|clear ADDRESS: the logger's notepad (its first
// 512-byte block, the one the user writes in).

#include <cstdio>
#include <iostream>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliNotepadText.h"
#include "CliOperations.h"
#include "operations/LoggerCommandOperations.h"
#include "util/StringUtils.h"

namespace {

const char* const NotepadHelp =
    "Usage: orvane-cli notepad read ADDRESS [--out FILE]\n"
    "       orvane-cli notepad write ADDRESS (--text TEXT | --file FILE)\n"
    "       orvane-cli notepad clear ADDRESS --yes\n"
    "       [--gen 1|2] [--baud N] [--settings FILE] [--modem DEVICE] [--project DIR]\n"
    "\n"
    "read: the notepad's 512 characters, trailing blanks removed, on standard output\n"
    "or into FILE. write: the text (at most 512 characters; the rest is cut) padded\n"
    "with blanks. clear: 512 blanks; on a KB16 this also removes the sensor\n"
    "information, which lives in the same notepad. Without --yes clear sends\n"
    "nothing. ADDRESS as for orvane-cli status.\n"
    "\n"
    "Exit status: 0 done; 1 the logger could not be read or written, or a file not\n"
    "written; 2 wrong arguments or no --yes; 130 cancelled.\n";

}  // namespace

// Every argument check comes before the session starts, so a wrong command line returns 2 with no
// connection attempted. After that, the status returned by the work inside Run becomes the exit
// status.
int CliNotepad(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(NotepadHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, action, out, text, file;
    bool yes = false, textGiven = false;
    TCliArgs()
        .Link(options)
        .Flag("--yes", yes)
        .Value("--out", out)
        .Value("--text",
               [&](const std::string& v) {
                   text = v;
                   // Recorded apart from the text itself, because --text "" is a valid choice that
                   // an empty string alone could not tell from a missing option.
                   textGiven = true;
                   return std::string();
               })
        .Value("--file", file)
        .Positional(action, "read, write or clear comes first")
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    // Each check runs only while error is still empty, so the first problem found is the one
    // reported.
    if (error.empty() && action != "read" && action != "write" && action != "clear")
        error = action.empty() ? "read, write or clear is required" : "no action " + action;
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    // Equal values mean both sources or neither: with --text and --file it compares true with
    // true, with neither false with false. Exactly one source gives unequal values and passes.
    if (error.empty() && action == "write" && textGiven == !file.empty())
        error = "write takes either --text or --file";
    if (error.empty() && action == "clear" && !yes) error = NeedsYes("clearing blanks the logger's notepad");
    TCliLoggerSession session("notepad");
    if (!session.ArgumentsOk(error)) return 2;
    std::string content;
    // The input file is read before Start, so an unreadable file ends the command before the
    // logger is contacted.
    if (action == "write" && !CliNotepadInput(session, text, file, content)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        // Without --yes a risk confirmation raised during a read or write is answered no.
        TCliOperationPrompt prompt(yes);
        TCommandLineMessageSink messages(std::cerr);
        TLoggerCommandOperations ops(CliOperationContext(logger, prompt, messages));
        if (action == "write") return ops.WriteNotepadText(content) ? 0 : 1;
        if (action == "clear") return ops.WriteNotepadText("") ? 0 : 1;
        TLoggerHeader header{};
        TLoggerNotepad pad;
        // The header is read first because the notepad read takes it as an argument; when the
        // header fails, the || skips the notepad read. Block 0 is the one the user writes in.
        if (!ops.ReadLoggerHeader(header) || !ops.UpdateNotepadNumber(header, 0, pad)) return 1;
        const std::string read(pad.begin(), pad.end());
        // Reached only after both reads succeeded, so a failed read never touches the --out file.
        return CliNotepadOutput(session, out, TrimRight(read)) ? 0 : 1;
    });
}
