// orvane-cli program ADDRESS --config FILE.dat [--unit N] [--description TEXT] --yes:
// the programming page's "Load Config" then "Program Logger": the file's lines
// go into a zeroed header, the logger keeps its own number and description
// unless given, the configuration is written, the logger restarted and its
// status read back and printed.
// orvane-cli program ADDRESS --save FILE.dat: "Read From Logger" then "Save
// Config": the logger's configuration list saved.

#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerIdentity.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "CliStatusText.h"
#include "logger/records/ConfigurationList.h"
#include "operations/ConfigurationFile.h"
#include "operations/LoggerCommandOperations.h"
#include "operations/LoggerProgramming.h"
#include "util/Clock.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"
#include "visit/LoggerConnection.h"

namespace {

const char* const ProgramHelp =
    "Usage: orvane-cli program ADDRESS --config FILE.dat [--unit N] [--description TEXT] --yes\n"
    "       orvane-cli program ADDRESS --save FILE.dat\n"
    "                  [--gen 1|2] [--baud N] [--settings FILE] [--modem DEVICE]\n"
    "\n"
    "With --config: programs the logger at ADDRESS (as for orvane-cli status) with\n"
    "the configuration file (one value of the configuration list a line), restarts\n"
    "it and prints its status as read back. The logger keeps its own number and\n"
    "description unless --unit (1-255) or --description (up to 11 characters) is\n"
    "given. Programming restarts the logger's memory: download any important\n"
    "recorded data first. Without --yes nothing is sent; a configuration that\n"
    "enables none of the logger's inputs needs --yes as well.\n"
    "\n"
    "With --save: the logger's configuration list saved to FILE.dat.\n"
    "\n"
    "Exit status: 0 done; 1 the file could not be used, the sample rate is not\n"
    "valid or the logger could not be programmed or read; 2 wrong arguments or no\n"
    "--yes; 130 cancelled.\n";

// The status read after the write: clock and header, printed as the Status page.
bool ReadBack(TCliLoggerSession& session, TLoggerHWInterface& logger) {
    // The clock is read first, and the header only when the clock came back with crOK. r therefore
    // keeps the first failure, and that is the one whose reason is reported.
    TKB16DateTime clock;
    int r = logger.GetKB16DateTime(clock);
    TLoggerHeader header{};
    if (r == crOK) r = logger.OrmReadLoggerHeader(header);
    if (r != crOK) {
        // A cancelled read prints no error line of its own, but it still returns false like any
        // other failure, so the caller never takes the status as shown.
        if (r != crCancelled) session.Error("the status could not be read back: " + ResultReason(logger, r));
        return false;
    }
    // Reached only when both reads succeeded, so the decoded header and the clock come from the
    // same read-back. The computer's time is passed along with the logger's own.
    PrintStatusText(DecodedLoggerHeader(header), clock, Now(), session.Messages());
    return true;
}

}  // namespace

// Settles everything that needs no logger first: arguments, the configuration file, its sample
// rate and the --yes consent. Only then does it start the session and run one connected job, which
// reads the logger's header and either saves a list made from it or programs the prepared page.
// The order matters: a bad file ends with 1 and a missing --yes with 2 before session.Start is
// reached.
int CliProgram(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(ProgramHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string config, save, error;
    bool yes = false;
    TCliLoggerIdentity identity;
    TCliArgs args;
    args.Link(options).Value("--config", config).Value("--save", save);
    identity.AddTo(args);
    args
        .Flag("--yes", yes)
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    // Both sides are equal when neither file is given (true == true) and when both are (false ==
    // false), so this one test accepts exactly one of the two options.
    if (error.empty() && config.empty() == save.empty())
        error = "give either --config FILE.dat (program) or --save FILE.dat (save the configuration)";
    // Each check runs only while error is still empty, so the user sees the first problem found
    // and later ones do not overwrite it.
    if (error.empty()) error = identity.Check(1, "--unit is not a logger number from 1 to 255");

    TCliLoggerSession session("program");
    // Declared outside the --config branch because the job below captures it by reference: the
    // file fills it here, and the number and description are settled later, once the logger's
    // header is known.
    TSetupPage page = NewLoggerConfiguration();
    if (error.empty() && !config.empty()) {
        TDecodedLoggerHeader loaded;
        std::string reason;
        // A file that cannot be loaded returns 1 at once, ahead of the --yes check and of the
        // report on arguments, so that the file's own reason is shown.
        if (!LoadConfigurationFile(config, loaded, reason)) {
            session.Error(config + ": " + reason);
            return 1;
        }
        TStatusMessages messages;
        // The file's values reach the page through a decoded header, the same route the --save
        // branch uses for the logger's header. Remarks made on the way are shown but do not stop
        // the command.
        LoadHeaderToSetupPage(loaded, page, messages);
        ShowStatusMessages(messages, session.Messages());
        // Tested on the page, after loading, since that is what will be programmed. An invalid
        // rate is refused even with --yes.
        if (!SampleRateValid(page)) {
            session.Error(std::string(InvalidSampleRateText) + " (" + config + ")");
            return 1;
        }
        // The missing consent becomes an ordinary argument error, which ArgumentsOk below turns
        // into exit status 2. NoInputsEnabled only chooses the wording here: with --yes this
        // branch is skipped, so a configuration without inputs goes on to be programmed.
        if (!yes)
            error = NeedsYes(NoInputsEnabled(page)
                                 ? "None of the datalogger's inputs are enabled in " + config +
                                       " (the logger would record nothing), and programming restarts the "
                                       "logger's memory"
                                 : "programming restarts the logger's memory");
    }
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    // The job's result, 0 or 1, is handed to Run, whose return value is the exit status. The
    // captures are by reference, which works because the job is finished before this function
    // returns.
    return session.Run([&](TLoggerHWInterface& logger) {
        TCliOperationPrompt prompt(yes);
        TCliMessages& messages = session.Messages();
        TLoggerCommandOperations ops(CliOperationContext(logger, prompt, messages));
        TLoggerHeader own{};
        logger.CommunicationProgress().SetActionDescription("Reading header");
        // Both branches depend on this header: --save builds its list from it, and programming
        // takes from it the number and description that were not given. Without it nothing is
        // saved or written.
        if (!ops.ReadLoggerHeader(own)) return 1;
        // A non-empty note is shown as a warning and the work goes on. This comes before either
        // branch so that later exchanges use the matched generation.
        if (const std::string note = MatchGenerationToLogger(logger, own); !note.empty()) messages.Warning(note);

        if (!save.empty()) {
            // The list is not taken from the raw header. The header is loaded into a fresh setup
            // page and the list is made from that page, so a saved file has the form that --config
            // reads.
            TSetupPage current = NewLoggerConfiguration();
            TStatusMessages shown;
            LoadHeaderToSetupPage(ProgrammingHeaderOf(own), current, shown);
            ShowStatusMessages(shown, messages);
            const TDatStrList list = ConfigurationListOf(current, shown);
            std::string reason;
            if (!SaveConfigurationFile(save, list, reason)) {
                session.Error(reason);
                return 1;
            }
            // The number comes from the first byte of the header as read, the description from the
            // page it was loaded into.
            std::printf("Saved the configuration of logger %d \"%s\" to %s\n", int(own[0]),
                        current.Description.c_str(), save.c_str());
            return 0;
        }

        // The logger's own number and description unless given.
        identity.Resolve(own, page.LoggerNumber, page.Description);

        TLoggerProgramming programming(CliOperationContext(logger, prompt, messages));
        // Set before ProgramDataLogger so that its update step becomes the read-back above. The
        // two progress numbers are ignored, and a false result tells the programming that the
        // status could not be read.
        programming.UpdateConfig = [&](int, int) { return ReadBack(session, logger); };
        return programming.ProgramDataLogger(page, 0, 100, true) ? 0 : 1;
    });
}
