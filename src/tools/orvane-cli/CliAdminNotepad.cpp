// orvane-cli admin-notepad read|write ADDRESS [--log]: the logger's administrator
// notepad, or (with --log) its log kept from the top of the same area downwards.

#include <cstdio>
#include <iostream>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliNotepadText.h"
#include "CliOperations.h"
#include "operations/LoggerCommandOperations.h"

namespace {

const char* const AdminNotepadHelp =
    "Usage: orvane-cli admin-notepad read ADDRESS [--log] [--out FILE]\n"
    "       orvane-cli admin-notepad write ADDRESS [--log] (--text TEXT | --file FILE)\n"
    "       [--gen 1|2] [--baud N] [--settings FILE] [--modem DEVICE] [--project DIR]\n"
    "\n"
    "read: the administrator notepad's text (up to its end mark) on standard output\n"
    "or into FILE. write: the text into it. --log: the administrator log instead.\n"
    "ADDRESS as for orvane-cli status.\n"
    "\n"
    "Exit status: 0 done; 1 the logger could not be read or written, or a file not\n"
    "written; 2 wrong arguments; 130 cancelled.\n";

}  // namespace

int CliAdminNotepad(int argc, char** argv) {
    // Help is looked for before parsing, so it is shown even when the address or the action is
    // absent.
    if (WantsHelp(argc, argv)) {
        std::fputs(AdminNotepadHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, action, out, text, file;
    bool log = false, textGiven = false;
    // The result of Parse can be dropped because error stays empty on success. The checks below
    // run only while error is empty, so the first problem found is the one reported.
    TCliArgs()
        .Link(options)
        .Flag("--log", log)
        .Value("--out", out)
        .Value("--text",
               [&](const std::string& v) {
                   text = v;
                   // Presence is recorded apart from the text, so --text with an empty value still
                   // counts as given.
                   textGiven = true;
                   return std::string();
               })
        .Value("--file", file)
        .Positional(action, "read or write comes first")
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && action != "read" && action != "write")
        error = action.empty() ? "read or write is required" : "no action " + action;
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    // The two sides are equal when both sources are given (true, true) or neither is (false,
    // false); just one of them makes them differ and passes.
    if (error.empty() && action == "write" && textGiven == !file.empty())
        error = "write takes either --text or --file";
    TCliLoggerSession session("admin-notepad");
    if (!session.ArgumentsOk(error)) return 2;
    std::string content;
    // The input is fetched before the session starts, so an input failure returns 2 without Start
    // being called.
    if (action == "write" && !CliNotepadInput(session, text, file, content)) return 2;
    if (!session.Start(options)) return 2;
    // The callback's 0 or 1 is handed to Run, whose own result becomes the exit status.
    return session.Run([&](TLoggerHWInterface& logger) {
        TCliOperationPrompt prompt(false);
        TCommandLineMessageSink messages(std::cerr);
        TLoggerCommandOperations ops(CliOperationContext(logger, prompt, messages));
        if (action == "write") return ops.WriteAdminNotepad(log, content) ? 0 : 1;
        // The text is held in memory until the read has succeeded, so a failed read returns before
        // the output step and --out is not touched.
        std::string read;
        if (!ops.ReadAdminNotepad(log, read)) return 1;
        return CliNotepadOutput(session, out, read) ? 0 : 1;
    });
}
