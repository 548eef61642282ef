#pragma once
// Lines of a command list (".cll"), as queued in CommandStringList and carried
// out one per queue step.
//
//   PROJECT name                      activate the registered project "name"
//   SCANSITE <24 words> modem [top [left]]
//   DOWNLOAD address baud [GEN1|GEN2]
//   GEN n                             n = 1 or 2
//   SET address [baud]
//
// The command word is the line up to its first blank; PROJECT, DOWNLOAD, GEN and
// SET match when the upper-cased command word contains them, SCANSITE when the
// line contains "SCANSITE" anywhere. A line may match several commands; their
// actions run in the order above. Words are separated by single blanks. For
// DOWNLOAD, GEN and SET (and the modem name of SCANSITE) an argument written in
// double quotes runs to the next double quote and may contain blanks.
//
// Parsing never throws: an action whose arguments cannot be used carries a
// message in Error and the line is kept as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum TCommandKind { ckProject, ckScanSite, ckDownload, ckGen, ckSet };

const char* CommandKindName(TCommandKind kind);  // "PROJECT", "SCANSITE", ...

// The SCANSITE arguments in command-line order.
struct TScanSiteArguments {
    std::string ProjectName;
    std::string ScannerName;
    std::string SiteName;
    std::string RetriesLeft;
    std::string RequestTimeStamp;
    std::string PhoneNumber;
    std::string SiteFileName;
    std::string CSVFileName;
    std::string PRNFileName;
    std::string PRNNowFileName;
    std::string ImageType;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    std::string ImageFileName;
    int64_t ChannelsEnabled = 0;   // bit i shows chart series i
    int64_t ChannelsPadded = 0;
    double DaysOfDataToShow = 0;
    std::string ScannerClientScript;
    std::string UpdateWebsiteScript;
    std::string StartScanWinScpScript;
    std::string CurrentReadingsWinScpScript;
    std::string ScanCompleteWinScpScript;
    std::string NoConnectionWinScpScript;
    std::string ScanErrorWinScpScript;
    std::string ModemName;
    std::optional<int32_t> Top;
    std::optional<int32_t> Left;
    bool operator==(const TScanSiteArguments&) const = default;
};

struct TDownloadCommand {
    std::string Address;  // may be empty: keep the current address
    int32_t BaudRate = 0;
    int32_t Generation = 1;  // 2 only when the third argument is exactly "GEN2"; a third
                             // argument other than "GEN1" or "GEN2" is an error
    bool operator==(const TDownloadCommand&) const = default;
};

struct TSetCommand {
    std::string Address;
    std::optional<int32_t> BaudRate;  // first-generation direct baud rate
    bool operator==(const TSetCommand&) const = default;
};

struct TCommandAction {
    TCommandKind Kind = ckProject;
    std::string Error;  // empty when the arguments are usable
    std::string ProjectName;
    TScanSiteArguments ScanSite;
    TDownloadCommand Download;
    int32_t Generation = 0;
    TSetCommand Set;
};

struct TParsedCommandLine {
    std::string Line;
    std::string CommandWord;
    std::vector<TCommandAction> Actions;  // empty: the line is no command
    // The first action's error, prefixed with the command name; empty if none.
    std::string FirstError() const;
};

TParsedCommandLine ParseCommandLine(std::string_view line);

// The line up to its first blank (the whole line when it has none).
std::string CommandWordOf(std::string_view line);

// The quoted-or-word arguments of DOWNLOAD, GEN and SET: the first starts after
// the first blank of the line, each later one after the first blank that follows
// the previous argument. A missing argument is absent (not an empty text); an
// opening double quote without a closing one sets `error`.
std::vector<std::string> QuotedArguments(std::string_view line, size_t maxCount,
                                         std::string* error);
