// orvane-cli: the headless front end. The first argument names a sub-command; the
// table below lists them (one file per command, declared in CliCommands.h).

#include <cstdio>
#include <cstring>

#include "CliCommands.h"

namespace {

struct TCliCommand {
    const char* Name;
    int (*Run)(int argc, char** argv);
    const char* Arguments;
    const char* Summary;
};

const TCliCommand Commands[] = {
    {"raw-info", CliRawInfo, "FILE.raw", "logger summary of a RAW download"},
    {"site", CliSite, "info|extract FILE.lsf", "site file contents as JSON, or its members as files"},
    {"project", CliProject, "list|create|activate|remove|pack|unpack", "the registered projects; pack or unpack a project"},
    {"process", CliProcess, "RAW --out-dir DIR", "RAW download to PRN, CSV, MIN, MAX, AVG, TBZ"},
    {"status", CliStatus, "ADDRESS [--json]", "logger status page, or header and clock as JSON"},
    {"fill-time", CliFillTime, "--config FILE.dat", "days until a restarted logger's memory is full"},
    {"read-sensors", CliReadSensors, "ADDRESS --out FILE", "sensor format from the logger's notepad"},
    {"write-sensors", CliWriteSensors, "ADDRESS --format FILE", "sensor format into the logger's notepad"},
    {"set-clock", CliSetClock, "ADDRESS [--time T]", "set the logger's clock"},
    {"download", CliDownload, "ADDRESS --project DIR", "download a site into a project"},
    {"cmt", CliCmt, "ADDRESS --out FILE", "complete memory transfer into a dump file"},
    {"restart", CliRestart, "ADDRESS --yes", "restart the logger (reinitializes its memory)"},
    {"aux-power", CliAuxPower, "on|off ADDRESS", "sensors powered continuously or switched"},
    {"notepad", CliNotepad, "read|write|clear ADDRESS", "the logger's notepad"},
    {"admin-notepad", CliAdminNotepad, "read|write ADDRESS", "the administrator notepad or its log"},
    {"sensors", CliSensors, "clear ADDRESS --yes", "remove the sensor information from the notepad"},
    {"ports", CliPorts, "[--search]", "serial ports, and the one a logger answers on"},
    {"run", CliRun, "LIST.cll --project DIR", "carry out a command list unattended"},
};

void PrintUsage(FILE* out) {
    std::fprintf(out, "Usage: orvane-cli COMMAND [ARGUMENTS...]\n\nCommands:\n");
    for (const auto& c : Commands)
        std::fprintf(out, "  %-13s %-23s %s\n", c.Name, c.Arguments, c.Summary);
    std::fprintf(out, "\n  orvane-cli --help     this text\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const char* name = argv[1];
    if (!std::strcmp(name, "--help") || !std::strcmp(name, "-h") || !std::strcmp(name, "help")) {
        PrintUsage(stdout);
        return 0;
    }
    for (const auto& c : Commands)
        if (!std::strcmp(name, c.Name)) return c.Run(argc - 1, argv + 1);
    std::fprintf(stderr, "orvane-cli: unknown command \"%s\"\n\n", name);
    PrintUsage(stderr);
    return 2;
}
