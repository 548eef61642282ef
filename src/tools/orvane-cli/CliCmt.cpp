// orvane-cli cmt ADDRESS --out FILE.cmt [--size ...]: a complete memory transfer,
// the whole logger memory as a dump file regardless of its pointers; with
// --all-sectors every sector into the project's CMT folder and one zip archive,
// with --recovery the dump as a RAW file of the project.

#include <cstdio>
#include <string>
#include <system_error>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliVisit.h"
#include "visit/CompleteMemoryTransfer.h"

namespace {

// The size names listed here must match the table in ParseSize, and the limits of --all-sectors
// and --recovery the checks in CliCmt.
const char* const CmtHelp =
    "Usage: orvane-cli cmt ADDRESS --out FILE.cmt [--size SIZE] [--gen 1|2] [--baud N]\n"
    "                      [--settings FILE] [--modem DEVICE]\n"
    "       orvane-cli cmt ADDRESS --all-sectors --project DIR [--size SIZE] ...\n"
    "       orvane-cli cmt ADDRESS --recovery --project DIR ...\n"
    "\n"
    "Copies the logger's whole memory into a dump file: one line of 128 hex digits\n"
    "per 64 bytes from address 0. ADDRESS as for orvane-cli status.\n"
    "\n"
    "  --size SIZE     automatic (default: the logger's own memory size), 32k, 64k,\n"
    "                  64k-notepad (64 KB with the notepad), 2048k, 4096k\n"
    "  --all-sectors   every memory sector from 1 on (automatic: all the logger has,\n"
    "                  2048k: 31, 4096k: 63), each as DIR/CMT/<name>_Sector_<n>.cmt,\n"
    "                  all packed into DIR/CMT/<name>_All_Sectors.zip; the archive's\n"
    "                  full path is the last line on standard output\n"
    "  --recovery      the whole memory without its header as a RAW file,\n"
    "                  DIR/RAW/Site_001_Recovery_<date>.raw (a suffix when taken);\n"
    "                  its full path is the last line on standard output\n"
    "  --project DIR   the project the --all-sectors and --recovery files go to\n"
    "\n"
    "The dump is written beside FILE and takes its name once the transfer is\n"
    "complete. After a failure or Ctrl-C the dump keeps what was gathered as\n"
    "FILE.partial (the message names it and its size); when nothing was read no\n"
    "file is left.\n"
    "Exit status: 0 written; 1 the transfer failed; 2 wrong arguments; 130 cancelled.\n";

// The name must match exactly, so "64K" is unknown while "64k" is found. On a miss the size is
// left as it was, and the caller turns the false into its message.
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
    bool allSectors = false, recovery = false;
    TCliArgs()
        .Link(options)
        .Flag("--all-sectors", allSectors)
        .Flag("--recovery", recovery)
        .Value("--out", out)
        .Value("--size",
               [&size](const std::string& v) {
                   return ParseSize(v, size) ? std::string() : "--size: unknown size " + v;
               })
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    // The checks run from the general to the particular and stop at the first error, so only one
    // problem is reported at a time.
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && allSectors && recovery) error = "--all-sectors and --recovery exclude each other";
    // Both project forms share the rules on --out and --project and differ on the size. For
    // example, --all-sectors with 64k is refused while 2048k passes; --recovery accepts automatic
    // alone.
    if (error.empty() && (allSectors || recovery)) {
        const char* which = allSectors ? "--all-sectors" : "--recovery";
        if (!out.empty())
            error = std::string("--out does not go with ") + which + ": the files go into the project";
        else if (options.Project.empty())
            error = std::string("--project is required with ") + which;
        else if (allSectors && size != msAutomatic && size != ms2048kB && size != ms4096kB)
            error = "--size with --all-sectors is automatic, 2048k or 4096k";
        else if (recovery && size != msAutomatic)
            error = "--size does not go with --recovery: it transfers the logger's own memory size";
    }
    // The plain dump is the one form that needs a target file, since the other two choose their
    // own names inside the project.
    if (error.empty() && !allSectors && !recovery && out.empty()) error = "--out is required";
    TCliLoggerSession session("cmt");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    if (allSectors || recovery) {
        // The project forms go through a visit, because its controller writes the files into the
        // project. A visit that can't be loaded ends with status 2, like a wrong argument, before
        // any transfer starts.
        TCliVisit visit(session, "");
        if (!visit.Load(error)) {
            session.Error(error);
            return 2;
        }
        // Each transfer opens and closes the link itself (the all-sectors form once per sector).
        return session.RunUnconnected([&](TLoggerHWInterface&) {
            return visit.Transfer([&](TSiteVisitController& controller) {
                // The size reaches only the all-sectors transfer. Nothing is lost for --recovery,
                // as the checks above let through no size but automatic.
                return allSectors ? controller.DoCompleteMemoryTransferAllSectors(size)
                                  : controller.DoRecoveryMemoryTransfer();
            });
        });
    }
    // The transfer writes what it gathered even when it breaks off: it writes
    // beside the target and the file takes its name only when complete.
    const fs::path target = fs::absolute(out);
    // For dump.cmt this is dump.cmt.partial in the same folder, so the later rename stays within
    // one directory and no data has to be copied.
    const fs::path partial = target.string() + ".partial";
    return session.Run([&](TLoggerHWInterface& logger) {
        logger.CommunicationProgress().SetActionDescription("Downloading CMT");
        TRawFileStrings dump, siteRaw;
        const TResult r = CompleteMemoryTransfer(logger, partial.string(), size, 100, 0,
                                                 TCompleteMemoryTransferOptions{}, dump, siteRaw);
        std::error_code ec;
        // A cancel counts even when the transfer itself reports success, so a dump is never given
        // its final name after Ctrl-C.
        if (!r.ok() || session.Cancelled()) {
            // What was gathered stays under the partial name, never as the dump
            // itself; an empty one goes.
            const auto size = fs::file_size(partial, ec);
            // The error code is tested first because file_size returns a huge value when it fails,
            // for instance when the partial file was never made. Within this block, size means the
            // bytes on disk and hides the memory size option.
            const bool kept = !ec && size > 0;
            // Covers an empty file as well as a missing one; removing a missing file does no harm.
            if (!kept) fs::remove(partial, ec);
            const std::string keptText =
                kept ? partial.string() + " keeps the " + std::to_string(size) + " bytes gathered before it stopped"
                     : std::string();
            // A cancel is no error: it gives a warning, and only when something was kept. A
            // failure always gives an error line, with the kept file added at its end when there
            // is one.
            if (session.Cancelled()) {
                if (kept) session.Messages().Warning(keptText);
            } else {
                // The transfer's own message is preferred; when it is empty, the reason is derived
                // from the result code.
                const std::string reason = r.Message().empty() ? ResultReason(logger, r.Code()) : r.Message();
                session.Error("A complete memorey transfer could not be downloaded. " + reason +
                              (kept ? "; " + keptText : std::string()));
            }
            return 1;
        }
        // Reached only after a complete transfer that was not cancelled. The rename replaces an
        // existing target in one step, so an older dump stays whole until the new one takes its
        // place.
        fs::rename(partial, target, ec);
        if (ec) {
            fs::remove(partial, ec);
            session.Error("Cannot replace \"" + target.string() + "\": " + ec.message());
            return 1;
        }
        return 0;
    });
}
