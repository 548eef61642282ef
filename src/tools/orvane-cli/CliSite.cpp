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

#include "CliCommands.h"
#include "projects/SiteDownloadUnit.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

struct TMember {
    const char* Key;  // short name, also the extension used when a member has no name
    TSiteDownloadFile TSiteDownloadFiles::*File;
};

const TMember kMembers[] = {
    {"raw", &TSiteDownloadFiles::Raw}, {"fmt", &TSiteDownloadFiles::Fmt},
    {"dat", &TSiteDownloadFiles::Dat}, {"sen", &TSiteDownloadFiles::Sen},
    {"pad", &TSiteDownloadFiles::Pad}, {"prn", &TSiteDownloadFiles::Prn},
    {"min", &TSiteDownloadFiles::Min}, {"max", &TSiteDownloadFiles::Max},
    {"avg", &TSiteDownloadFiles::Avg}, {"tbz", &TSiteDownloadFiles::Tbz},
    {"csv", &TSiteDownloadFiles::Csv}, {"dcf", &TSiteDownloadFiles::Dcf},
    {"mon", &TSiteDownloadFiles::Mon},
};

// A JSON string: texts are bytes (Latin-1 in the files), shown as UTF-8.
std::string Json(const std::string& latin1) {
    std::string out = "\"";
    for (char ch : Latin1ToUtf8(latin1)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

template <size_t N>
std::string Hex(const std::array<uint8_t, N>& bytes) {
    return "\"" + BinToHex(bytes.data(), bytes.size()) + "\"";
}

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
    std::string out = "{";
    out += "\"file\":" + Json(file);
    out += ",\"version\":" + FloatToStr(site.Version);
    out += ",\"button_down\":" + Json(site.ButtonDown);
    out += ",\"graph_file_type\":" + Json(site.GraphFileType);
    out += ",\"members\":{";
    bool first = true;
    for (const TMember& m : kMembers) {
        const TSiteDownloadFile& f = site.Files.*(m.File);
        if (!first) out += ",";
        first = false;
        out += "\"" + std::string(m.Key) + "\":{\"name\":" + Json(f.Name) +
               ",\"size\":" + IntToStr(static_cast<int64_t>(f.Data.size())) + "}";
    }
    out += "}";
    out += ",\"raw_file_age\":" + IntToStr(site.Files.RawFileAge);
    out += ",\"status_logger_header\":" + Hex(site.Logger.StatusLoggerHeader);
    out += ",\"first_monitor_header\":" + Hex(site.Logger.FirstMonitorHeader);
    out += ",\"second_monitor_header\":" + Hex(site.Logger.SecondMonitorHeader);
    out += ",\"clock\":\"" +
           BinToHex(site.Logger.ClockData.Bytes(), TKB16DateTime::Size) + "\"";
    const TSiteDownloadCellModem& modem = site.Devices.CellModem;
    out += ",\"cell_modem\":{\"sim\":" + Json(modem.SIM) + ",\"time_from\":" + Json(modem.TimeFrom) +
           ",\"wake_time\":" + FloatToStr(modem.WakeTime) +
           ",\"sleep_time\":" + FloatToStr(modem.SleepTime) +
           ",\"gui_utc_offset\":" + IntToStr(modem.SleepWakeTimeGUIUTCOffset) + "}";
    out += "}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

int Extract(const char* file, const char* outDir) {
    TSiteDownload site;
    if (!Load(file, site)) return 1;
    const fs::path dir = PathFromStored(outDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string base = ExtractFileNameNoExt(file);
    std::set<std::string> used;
    try {
        for (const TMember& m : kMembers) {
            const TSiteDownloadFile& f = site.Files.*(m.File);
            if (f.Empty()) continue;
            // Only the last component of a stored name is used, so a name can
            // never lead outside the folder.
            std::string name = ExtractFileName(f.Name);
            if (name.empty() || name == "." || name == ".." || used.count(name))
                name = base + "." + m.Key;
            used.insert(name);
            WriteFileAtomic(dir / name, f.Data);
            std::printf("%s\n", (dir / name).c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane-cli site extract: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

int CliSite(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[1], "info")) return Info(argv[2]);
    if (argc == 5 && !std::strcmp(argv[1], "extract") && !std::strcmp(argv[3], "--out-dir"))
        return Extract(argv[2], argv[4]);
    std::fprintf(stderr,
                 "usage: orvane-cli site info FILE.lsf | site extract FILE.lsf --out-dir DIR\n");
    return 2;
}
