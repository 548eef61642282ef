// orvane-cli phonebook list | call NAME | call --all: the project's phone book,
// and the site visit of one entry or of every entry in turn, as the remote
// page's call buttons do.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliInterrupt.h"
#include "CliLoggerSession.h"
#include "CliVisit.h"
#include "app/PhoneBookCalls.h"

namespace {

// Checks the arguments, then reads the phone book, so that a wrong name or an empty book ends the
// command before a visit is set up. For a call the chosen rows go to TPhoneBookCaller, which works
// through the target class below: dialling and hanging up are passed to the session, downloading
// to the visit, and the outcome of a call becomes one printed line. The target holds session,
// visit and rows by reference, so CliPhonebook declares them before it. The exit status of the
// calls comes from the target's count of failed lines.
const char* const PhonebookHelp =
    "Usage: orvane-cli phonebook list --project DIR | --phonebook FILE\n"
    "       orvane-cli phonebook call NAME --project DIR [--phonebook FILE] [--settings FILE]\n"
    "                                 [--gen 1|2] [--baud N] [--units FILE] [--modem DEVICE]\n"
    "       orvane-cli phonebook call --all --project DIR [the same options]\n"
    "\n"
    "The phone book lists the sites the program can call: a site name and its\n"
    "address (a telephone number, R<host>[:port], P<host>[:port], a port or a device\n"
    "path, optionally after G1 or G2). It is the project's default phone book\n"
    "(the \"Default Phone Book\" setting, DIR/Phonebook.ini when none is set) unless\n"
    "--phonebook names another file.\n"
    "\n"
    "  list        one line per entry on standard output: the site name, a tab and\n"
    "              its address\n"
    "  call NAME   calls the entry named NAME and downloads its site into the\n"
    "              project, as orvane-cli download does with the address NAME|ADDRESS\n"
    "  call --all  calls every entry in turn, from the first until one without an\n"
    "              address, hanging up and waiting 4 seconds between two calls; a\n"
    "              site that fails does not stop the others\n"
    "\n"
    "Each call prints one line on standard output: the site name, a tab, and the\n"
    "full path of the site file it saved, or \"failed: \" and the reason.\n"
    "The other options are those of orvane-cli download.\n"
    "\n"
    "Exit status: 0 every call downloaded its site (list: the phone book was\n"
    "read); 1 a call failed or the phone book cannot be read; 2 wrong arguments\n"
    "or no entry of that name; 130 cancelled.\n";

// The remote page's part of the calls: the session dials, the visit downloads,
// each call's result is one line on standard output.
class TCliPhoneBookTarget : public TPhoneBookCallTarget {
public:
    // The rows must be the same list, in the same order, that the caller works through, because
    // SelectRow passes an index and the site name is looked up here.
    TCliPhoneBookTarget(TCliLoggerSession& session, TCliVisit& visit, const std::vector<TPhoneBookRow>& rows)
        : FSession(session), FVisit(visit), FRows(rows) {}

    int Failures = 0;

    void SelectRow(size_t index) override { FRow = index; }
    std::string AddressText() override { return FVisit.AddressText; }
    void SetAddressText(const std::string& text) override { FVisit.AddressText = text; }
    bool ConnectIfNeeded() override { return FVisit.ConnectIfNeeded(); }
    // Stores the full address in the visit before dialling, so the visit and the connection name
    // the same site: "Mill" and "COM3" become "Mill|COM3". A failed connection prints its own
    // result line here. ErrorLines holds the errors of the whole command, earlier calls included,
    // so the last one is taken as the reason.
    bool ConnectModem(const std::string& siteName, const std::string& number) override {
        FVisit.AddressText = siteName + "|" + number;
        if (FSession.Connect(FVisit.AddressText)) return true;
        const std::vector<std::string> errors = FSession.Messages().ErrorLines();
        Result("failed: " + (errors.empty() ? std::string("could not connect") : errors.back()));
        return false;
    }
    // Download returns 0 for success. LastSiteFile and LastError are read after it, and only the
    // one that fits the outcome is used.
    bool DownloadSiteFromLogger() override {
        const bool ok = FVisit.Download() == 0;
        Result(ok ? FVisit.LastSiteFile : "failed: " + FVisit.LastError);
        return ok;
    }
    void HangUp() override { FSession.Disconnect(); }
    void PauseBetweenCalls(double seconds) override {
        // The steady clock keeps the pause the same length when the system time is changed, and
        // the 20 ms slices let a Ctrl-C end it almost at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!Interrupted() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The caller was built with this same state object, so the flag set here is visible to it.
        if (Interrupted()) FVisit.State().CancelAllCalls = true;
    }

private:
    // The prefix decides what counts as a failure: "failed: could not connect" raises Failures, a
    // file path does not. Reasons must therefore be passed with exactly this prefix.
    void Result(const std::string& text) {
        if (text.rfind("failed: ", 0) == 0) ++Failures;
        const std::string site = FRow < FRows.size() ? FRows[FRow].Site : std::string();
        std::printf("%s\t%s\n", site.c_str(), text.c_str());
        // Output to a pipe is buffered, so without the flush a reader would not see a call's line
        // until much later.
        std::fflush(stdout);
    }

    TCliLoggerSession& FSession;
    TCliVisit& FVisit;
    const std::vector<TPhoneBookRow>& FRows;
    size_t FRow = 0;
};

}  // namespace

int CliPhonebook(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(PhonebookHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, action, name, phoneBook, units;
    bool all = false;
    TCliArgs()
        .Link(options)
        .Value("--phonebook", phoneBook)
        .Value("--units", units)
        .Flag("--all", all)
        .Positional(action, "")
        .Positional(name, "more than one site name given")
        .Parse(argc, argv, error);
    if (error.empty() && action != "list" && action != "call")
        error = action.empty() ? "list or call expected" : "unknown action \"" + action + "\" (list or call)";
    if (error.empty() && action == "list" && (all || !name.empty()))
        error = "list takes no site name and no --all";
    // The two sides are equal when both or neither were given: --all with a name is true == true,
    // no --all and no name is false == false. The value of all then tells which message fits.
    if (error.empty() && action == "call" && all == !name.empty())
        error = all ? "a site name or --all, not both" : "a site name or --all expected";
    if (error.empty() && action == "call" && options.Project.empty()) error = "--project is required";
    if (error.empty() && action == "list" && options.Project.empty() && phoneBook.empty())
        error = "--project or --phonebook is required";
    TCliLoggerSession session("phonebook");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;

    fs::path file = phoneBook;
    // Comes after Start, which receives the options that name the project whose setting is read
    // here.
    if (file.empty()) {
        const std::string stored = session.Project().Options.DefaultPhoneBook;
        file = stored.empty() ? session.ProjectFolder() / "Phonebook.ini" : ResolveStoredPath(stored);
    }
    std::error_code ec;
    // With the error code argument a path that cannot be examined gives false, and so the plain
    // message, instead of an exception.
    if (!fs::is_regular_file(file, ec)) {
        session.Error("no phone book " + file.string());
        return 1;
    }
    const std::vector<TPhoneBookRow> entries = ReadPhoneBookFile(file.string());
    if (action == "list") {
        for (const TPhoneBookRow& row : entries) std::printf("%s\t%s\n", row.Site.c_str(), row.Number.c_str());
        return 0;
    }

    std::vector<TPhoneBookRow> rows;
    for (const TPhoneBookRow& row : entries)
        if (all || row.Site == name) rows.push_back(row);
    if (rows.empty()) {
        session.Error(all ? "the phone book " + file.string() + " has no entries"
                          : "no entry \"" + name + "\" in the phone book " + file.string());
        return all ? 1 : 2;
    }
    // Names need not be unique in the file: with two entries "Mill" both were gathered above, and
    // the first one is called.
    if (!all) rows.resize(1);
    // With --all this looks at the first row alone, where a missing address means there is nothing
    // to call. A later gap is reported after the calls.
    if (rows.front().Number.empty()) {
        session.Error("the entry \"" + rows.front().Site + "\" has no address");
        return 1;
    }

    TCliVisit visit(session, units);
    if (!visit.Load(error)) {
        session.Error(error);
        return 2;
    }
    visit.JsonOutput = true;  // the call's own line names the site file
    TCliPhoneBookTarget target(session, visit, rows);
    TPhoneBookCaller caller(visit.State(), target, session.Messages());
    // The logger parameter is ignored because each call makes its own connection through the
    // target.
    return session.RunUnconnected([&](TLoggerHWInterface&) {
        if (all) {
            caller.CallAndDownloadAllSites(rows);
            // Names the first row without an address: for A, B without address, C, the warning is
            // about B and C is not mentioned. It is a warning, so the exit status stays that of
            // the calls made.
            for (const TPhoneBookRow& row : rows)
                if (row.Number.empty()) {
                    session.Messages().Warning("the calls stopped at \"" + row.Site + "\", which has no address");
                    break;
                }
        } else {
            caller.CallAndDownload(0, rows.front());
            target.HangUp();
        }
        return target.Failures > 0 ? 1 : 0;
    });
}
