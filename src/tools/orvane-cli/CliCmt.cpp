// orvane-cli cmt ADDRESS --out FILE.cmt [--size ...]: a complete memory transfer,
// the whole logger memory as a dump file regardless of its pointers.

#include <cstdio>
#include <string>
#include <system_error>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "visit/CompleteMemoryTransfer.h"

namespace {

const char* const CmtHelp =
    "Usage: orvane-cli cmt ADDRESS --out FILE.cmt [--size SIZE] [--gen 1|2] [--baud N]\n"
    "                      [--settings FILE] [--modem DEVICE]\n"
    "\n"
    "Copies the logger's whole memory into a dump file: one line of 128 hex digits\n"
    "per 64 bytes from address 0. ADDRESS as for orvane-cli status.\n"
    "\n"
    "  --size SIZE   automatic (default: the logger's own memory size), 32k, 64k,\n"
    "                64k-notepad (64 KB with the notepad), 2048k, 4096k\n"
    "\n"
    "The file appears only when the transfer is complete; after a failure or Ctrl-C\n"
    "there is no file.\n"
    "Exit status: 0 written; 1 the transfer failed; 2 wrong arguments; 130 cancelled.\n";

bool ParseSize(const std::string& text, TCMTMemorySize& size) {
    const struct {
        const char* Name;
        TCMTMemorySize Size;
    } sizes[] = {{"automatic", msAutomatic}, {"32k", ms32kB},       {"64k", ms64kB},
                 {"64k-notepad", ms64WithNotepad}, {"2048k", ms2048kB}, {"4096k", ms4096kB}};
    for (const auto& s : sizes)
        if (text == s.Name) return size = s.Size, true;
    return false;
}

}  // namespace

int CliCmt(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(CmtHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, out;
    TCMTMemorySize size = msAutomatic;
    TCliArgs()
        .Link(options)
        .Value("--out", out)
        .Value("--size",
               [&size](const std::string& v) {
                   return ParseSize(v, size) ? std::string() : "--size: unknown size " + v;
               })
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && out.empty()) error = "--out is required";
    TCliLoggerSession session("cmt");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    // The transfer writes what it gathered even when it breaks off: it writes
    // beside the target and the file takes its name only when complete.
    const fs::path target = fs::absolute(out);
    const fs::path partial = target.string() + ".partial";
    return session.Run([&](TLoggerHWInterface& logger) {
        logger.CommunicationProgress().SetActionDescription("Downloading CMT");
        TRawFileStrings dump, siteRaw;
        const TResult r = CompleteMemoryTransfer(logger, partial.string(), size, 100, 0,
                                                 TCompleteMemoryTransferOptions{}, dump, siteRaw);
        std::error_code ec;
        if (!r.ok() || session.Cancelled()) {
            fs::remove(partial, ec);
            if (r.Code() != crCancelled && !session.Cancelled())
                session.Error(r.Message().empty()
                                  ? "A complete memorey transfer could not be downloaded. (result " +
                                        std::to_string(r.Code()) + ")"
                                  : r.WithReason("A complete memorey transfer could not be downloaded."));
            return 1;
        }
        fs::rename(partial, target, ec);
        if (ec) {
            fs::remove(partial, ec);
            session.Error("Cannot replace \"" + target.string() + "\": " + ec.message());
            return 1;
        }
        return 0;
    });
}
