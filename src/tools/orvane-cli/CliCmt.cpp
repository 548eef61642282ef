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
    "The dump is written beside FILE and takes its name once the transfer is\n"
    "complete. After a failure or Ctrl-C the dump keeps what was gathered as\n"
    "FILE.partial (the message names it and its size); when nothing was read no\n"
    "file is left.\n"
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
            // What was gathered stays under the partial name, never as the dump
            // itself; an empty one goes.
            const auto size = fs::file_size(partial, ec);
            const bool kept = !ec && size > 0;
            if (!kept) fs::remove(partial, ec);
            const std::string keptText =
                kept ? partial.string() + " keeps the " + std::to_string(size) + " bytes gathered before it stopped"
                     : std::string();
            if (session.Cancelled()) {
                if (kept) session.Messages().Warning(keptText);
            } else {
                const std::string reason = r.Message().empty() ? ResultReason(logger, r.Code()) : r.Message();
                session.Error("A complete memorey transfer could not be downloaded. " + reason +
                              (kept ? "; " + keptText : std::string()));
            }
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
