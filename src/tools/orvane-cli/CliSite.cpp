// orvane-cli site info FILE.lsf: one JSON object with the version, program state,
// every member's name and size, the three logger headers and the clock in hex.
// orvane-cli site extract FILE.lsf --out-dir DIR: each non-empty member written
// into DIR under its own file name (or the site file's name with the member's
// extension when it has none).

#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"
#include "projects/SiteDownloadUnit.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

// Ties a key to a pointer to member, so Info and Extract can walk one table and reach a file with
// site.Files.*(m.File). A member added to TSiteDownloadFiles shows up in both actions once it has
// a row below.
struct TMember {
    const char* Key;  // short name, also the extension used when a member has no name
    TSiteDownloadFile TSiteDownloadFiles::*File;
};

// The row order is the order in which Extract writes, and so it settles name clashes: the first
// member with a stored name keeps it and a later one falls back to its key. Keys have to stay
// distinct, since they become both JSON keys and fallback extensions; two equal keys would
// overwrite each other in "Members".
const TMember kMembers[] = {
    {"raw", &TSiteDownloadFiles::Raw}, {"fmt", &TSiteDownloadFiles::Fmt},
    {"dat", &TSiteDownloadFiles::Dat}, {"sen", &TSiteDownloadFiles::Sen},
    {"pad", &TSiteDownloadFiles::Pad}, {"prn", &TSiteDownloadFiles::Prn},
    {"min", &TSiteDownloadFiles::Min}, {"max", &TSiteDownloadFiles::Max},
    {"avg", &TSiteDownloadFiles::Avg}, {"tbz", &TSiteDownloadFiles::Tbz},
    {"csv", &TSiteDownloadFiles::Csv}, {"dcf", &TSiteDownloadFiles::Dcf},
    {"mon", &TSiteDownloadFiles::Mon},
};

// N is deduced from the array, so each header is printed at its full length, two digits per byte,
// with no size to keep in step here.
template <size_t N>
QJsonValue Hex(const std::array<uint8_t, N>& bytes) {
    return JsonText(BinToHex(bytes.data(), bytes.size()));
}

// "raw" -> "Raw": member keys in the style of the other keys.
QString MemberKey(const char* key) {
    QString k = QString::fromLatin1(key);
    return k.left(1).toUpper() + k.mid(1);
}

// Brings both kinds of failure, a false return from LoadFile and an exception, down to one line on
// standard error and a false result. Info and Extract then return 1 without a message of their
// own.
bool Load(const char* file, TSiteDownload& site) {
    try {
        if (!site.LoadFile(file)) {
            std::fprintf(stderr, "orvane-cli site: %s does not exist\n", file);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane-cli site: %s\n", e.what());
        return false;
    }
}

int Info(const char* file) {
    TSiteDownload site;
    if (!Load(file, site)) return 1;
    // QJsonObject keeps its keys sorted, so the order of the assignments below does not set the
    // order of the keys in the object.
    QJsonObject o;
    o["File"] = JsonPath(file);
    o["Version"] = JsonNumber(site.Version);
    o["ButtonDown"] = JsonText(site.ButtonDown);
    o["GraphFileType"] = JsonText(site.GraphFileType);
    QJsonObject members;
    for (const TMember& m : kMembers) {
        const TSiteDownloadFile& f = site.Files.*(m.File);
        // The cast picks one QJsonValue constructor: a size_t converts equally well to several of
        // its number types and would not compile as it is.
        members[MemberKey(m.Key)] = QJsonObject{{"Name", JsonText(f.Name)}, {"Size", qint64(f.Data.size())}};
    }
    o["Members"] = members;
    o["RawFileAge"] = qint64(site.Files.RawFileAge);
    o["StatusLoggerHeader"] = Hex(site.Logger.StatusLoggerHeader);
    o["FirstMonitorHeader"] = Hex(site.Logger.FirstMonitorHeader);
    o["SecondMonitorHeader"] = Hex(site.Logger.SecondMonitorHeader);
    o["Clock"] = JsonText(BinToHex(site.Logger.ClockData.Bytes(), TKB16DateTime::Size));
    const TSiteDownloadCellModem& modem = site.Devices.CellModem;
    o["CellModem"] = QJsonObject{{"SIM", JsonText(modem.SIM)},
                                 {"TimeFrom", JsonText(modem.TimeFrom)},
                                 {"WakeTime", JsonNumber(modem.WakeTime)},
                                 {"SleepTime", JsonNumber(modem.SleepTime)},
                                 {"SleepWakeTimeGUIUTCOffset", qint64(modem.SleepWakeTimeGUIUTCOffset)}};
    PrintJson(o);
    return 0;
}

int Extract(const char* file, const char* outDir) {
    TSiteDownload site;
    if (!Load(file, site)) return 1;
    // The folder text is turned into a path once, and both the creation of the folder and each
    // file name below build on it.
    const fs::path dir = PathFromStored(outDir);
    std::error_code ec;
    // The error_code form reports a failure through ec instead of throwing, which matters because
    // this call stands outside the try block below. A folder that already exists is not an error,
    // so extracting again into the same DIR is possible.
    fs::create_directories(dir, ec);
    const std::string base = ExtractFileNameNoExt(file);
    // Holds the names given out in this run only, so files left in the folder by an earlier run do
    // not count as clashes.
    std::set<std::string> used;
    try {
        for (const TMember& m : kMembers) {
            const TSiteDownloadFile& f = site.Files.*(m.File);
            // An empty member is skipped before a name is chosen, so it neither leaves a file of
            // zero length nor uses up a name that a later member may need.
            if (f.Empty()) continue;
            // Only the last component of a stored name is used, so a name can
            // never lead outside the folder.
            std::string name = ExtractFileName(f.Name);
            // An empty name or a dot name cannot be a file in the folder, and a repeated one would
            // overwrite a member just written. For dam.lsf whose raw and fmt members are both
            // stored as "x.dat", raw is written as x.dat, and fmt finds that name in the set and
            // becomes dam.fmt.
            if (name.empty() || name == "." || name == ".." || used.count(name))
                name = base + "." + m.Key;
            // Recorded after the fallback has been applied, so the set holds the name really used
            // and not the stored one.
            used.insert(name);
            WriteFileAtomic(dir / name, f.Data);
            // Printed only after the write has returned, so each line on standard output names a
            // finished file. When a later member throws, the files already listed stay in the
            // folder and the command still ends with 1.
            std::printf("%s\n", (dir / name).c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane-cli site extract: %s\n", e.what());
        return 1;
    }
    return 0;
}

const char* const SiteHelp =
    "Usage: orvane-cli site info FILE.lsf [--json]\n"
    "       orvane-cli site extract FILE.lsf --out-dir DIR\n"
    "\n"
    "info prints the site file as one JSON object on one line:\n"
    "  \"File\", \"Version\", \"ButtonDown\", \"GraphFileType\", \"Members\" (each member\n"
    "  under its extension, \"Raw\", \"Fmt\", \"Dat\", \"Sen\", \"Pad\", \"Prn\", \"Min\", \"Max\",\n"
    "  \"Avg\", \"Tbz\", \"Csv\", \"Dcf\", \"Mon\", with its \"Name\" and \"Size\" in bytes),\n"
    "  \"RawFileAge\", \"StatusLoggerHeader\", \"FirstMonitorHeader\",\n"
    "  \"SecondMonitorHeader\" and \"Clock\" in hex, and \"CellModem\" (\"SIM\",\n"
    "  \"TimeFrom\", \"WakeTime\", \"SleepTime\", \"SleepWakeTimeGUIUTCOffset\").\n"
    "  JSON is the only form; --json may be given.\n"
    "extract writes each member that is not empty into DIR (created when missing)\n"
    "under its own file name, or the site file's name with the member's extension,\n"
    "and prints each file written.\n"
    "\n"
    "Exit status: 0 done; 1 the site file could not be read or a member not\n"
    "written; 2 wrong arguments.\n";

// Returns the exit status for wrong arguments, so a check in CliSite can report and leave in one
// statement.
int Usage(const std::string& error) {
    std::fprintf(stderr, "orvane-cli site: %s (see orvane-cli site --help)\n", error.c_str());
    return 2;
}

}  // namespace

int CliSite(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(SiteHelp, stdout);
        return 0;
    }
    std::string action, file, outDir, error;
    bool json = false;
    // The two positionals are taken in the order declared: the action first, then the site file.
    // The json variable is there so that --json is accepted; nothing reads it afterwards.
    TCliArgs()
        .Value("--out-dir", outDir)
        .Flag("--json", json)
        .Positional(action, "")
        .Positional(file, "more than one site file given")
        .Parse(argc, argv, error);
    // The parser's own error comes first, because a value found missing below may only be a result
    // of it. The action is checked before the file, so "site foo" is told that foo is no action
    // and not that a file is missing.
    if (!error.empty()) return Usage(error);
    if (action.empty()) return Usage("no action given (info or extract)");
    if (action != "info" && action != "extract") return Usage("unknown action \"" + action + "\" (info or extract)");
    if (file.empty()) return Usage("no site file given");
    if (action == "info") {
        // A folder given to info is refused rather than ignored, so a mistyped action does not
        // look like an extraction that worked.
        if (!outDir.empty()) return Usage("--out-dir belongs to extract");
        return Info(file.c_str());
    }
    if (outDir.empty()) return Usage("--out-dir is required");
    return Extract(file.c_str(), outDir.c_str());
}
