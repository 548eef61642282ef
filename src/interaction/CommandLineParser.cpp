/*
 * Turns one line of a command list into a list of actions, one for each command name recognised in
 * it. ParseCommandLine picks the parsers, and each reads the arguments it needs straight from the
 * line. Bad input does not throw here: the parser stores a message in the action's Error and
 * returns what it has filled so far. Callers therefore have to look at Error, or at FirstError for
 * the whole line, before using the values.
 */
#include "interaction/CommandLineParser.h"

#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

// These 24 words, the modem name and the optional Top and Left give the 25 to 27 arguments named
// in the errors.
constexpr size_t ScanSiteWordCount = 24;  // the words before the modem name

// One argument starting at `pos`: quoted (to the next double quote) or a word (to
// the next blank). `end` receives the index just past the argument as written.
bool ReadArgument(std::string_view line, size_t pos, std::string& value, size_t& end,
                  std::string* error) {
    // Only a quote at the very start opens a quoted argument; one inside a word is kept as text.
    // For "A B" 5 read from index 0, the closing quote is at 4, the value is A B and end becomes
    // 5.
    if (pos < line.size() && line[pos] == '"') {
        size_t close = line.find('"', pos + 1);
        if (close == std::string_view::npos) {
            if (error) *error = "missing closing double quote in " + std::string(line.substr(pos));
            return false;
        }
        value = std::string(line.substr(pos + 1, close - pos - 1));
        end = close + 1;
        return true;
    }
    size_t blank = line.find(' ', pos);
    if (blank == std::string_view::npos) blank = line.size();
    value = std::string(line.substr(pos, blank - pos));
    end = blank;
    return true;
}

bool ParseInt(const std::string& text, const char* name, int32_t& value, std::string& error) {
    // Parsing into a local leaves the caller's value untouched when the text is no integer.
    int v = 0;
    if (!TryStrToInt(text, v)) {
        error = std::string(name) + ": '" + text + "' is not a valid integer value";
        return false;
    }
    value = v;
    return true;
}

bool ParseInt64(const std::string& text, const char* name, int64_t& value, std::string& error) {
    if (!TryStrToInt64(text, value)) {
        error = std::string(name) + ": '" + text + "' is not a valid integer value";
        return false;
    }
    return true;
}

TCommandAction ParseProject(std::string_view line) {
    TCommandAction a;
    a.Kind = ckProject;
    // The name is the text between the first and second blank, and later words are ignored. Quotes
    // have no meaning here, and two blanks after the command word give an empty name, which is an
    // error.
    size_t blank = line.find(' ');
    if (blank != std::string_view::npos) {
        size_t next = line.find(' ', blank + 1);
        if (next == std::string_view::npos) next = line.size();
        a.ProjectName = std::string(line.substr(blank + 1, next - blank - 1));
    }
    if (a.ProjectName.empty()) a.Error = "no project name";
    return a;
}

TCommandAction ParseScanSite(std::string_view fullLine) {
    TCommandAction a;
    a.Kind = ckScanSite;
    // A trailing blank (hand-edited lists) would otherwise read as an empty
    // window position.
    std::string trimmed = TrimRight(fullLine);
    std::string_view line = trimmed;
    size_t pos = line.find(' ');
    std::vector<std::string> words;
    // pos is the blank in front of the next word. Two blanks in a row produce an empty word
    // instead of being skipped, so an empty field still holds its place. After 24 words pos is the
    // blank before the modem name, or npos if the line ended there.
    while (pos != std::string_view::npos && words.size() < ScanSiteWordCount) {
        size_t next = line.find(' ', pos + 1);
        size_t end = next == std::string_view::npos ? line.size() : next;
        words.emplace_back(line.substr(pos + 1, end - pos - 1));
        pos = next;
    }
    if (words.size() < ScanSiteWordCount || pos == std::string_view::npos) {
        a.Error = "needs 25 to 27 arguments, found " + std::to_string(words.size());
        return a;
    }
    std::string modem;
    size_t end = 0;
    if (!ReadArgument(line, pos + 1, modem, end, &a.Error)) {
        a.Error = "modem name: " + a.Error;
        return a;
    }
    std::vector<std::string> rest;
    if (end < line.size()) {
        // Only a quoted name can stop at something other than a blank, since a bare word runs up
        // to the next blank or the end.
        if (line[end] != ' ') {
            a.Error = "modem name: text after the closing double quote";
            return a;
        }
        std::string_view tail = line.substr(end + 1);
        size_t start = 0;
        // Each blank separates, so a doubled blank adds an empty item that counts towards the
        // limit of two.
        while (true) {
            size_t blank = tail.find(' ', start);
            rest.emplace_back(tail.substr(start, blank == std::string_view::npos
                                                     ? std::string_view::npos
                                                     : blank - start));
            if (blank == std::string_view::npos) break;
            start = blank + 1;
        }
    }
    if (rest.size() > 2) {
        a.Error = "needs 25 to 27 arguments, found " + std::to_string(25 + rest.size());
        return a;
    }
    TScanSiteArguments& s = a.ScanSite;
    // The order of these pointers is the order of the words in the line, so moving one reassigns
    // the fields. The indexes used below continue from it: 11 to 16 are read singly and 17 to 23
    // are the scripts.
    std::string* text[] = {&s.ProjectName, &s.ScannerName, &s.SiteName, &s.RetriesLeft,
                           &s.RequestTimeStamp, &s.PhoneNumber, &s.SiteFileName,
                           &s.CSVFileName, &s.PRNFileName, &s.PRNNowFileName, &s.ImageType};
    for (size_t i = 0; i < 11; ++i) *text[i] = words[i];
    if (!ParseInt(words[11], "ImageWidth", s.ImageWidth, a.Error)) return a;
    if (!ParseInt(words[12], "ImageHeight", s.ImageHeight, a.Error)) return a;
    s.ImageFileName = words[13];
    if (!ParseInt64(words[14], "ChannelsEnabled", s.ChannelsEnabled, a.Error)) return a;
    if (!ParseInt64(words[15], "ChannelsPadded", s.ChannelsPadded, a.Error)) return a;
    if (!TryStrToFloat(words[16], s.DaysOfDataToShow)) {
        a.Error = "DaysOfDataToShow: '" + words[16] + "' is not a valid floating point value";
        return a;
    }
    std::string* scripts[] = {&s.ScannerClientScript, &s.UpdateWebsiteScript,
                              &s.StartScanWinScpScript, &s.CurrentReadingsWinScpScript,
                              &s.ScanCompleteWinScpScript, &s.NoConnectionWinScpScript,
                              &s.ScanErrorWinScpScript};
    for (size_t i = 0; i < 7; ++i) *scripts[i] = words[17 + i];
    s.ModemName = modem;
    int32_t v = 0;
    // Top and Left are assigned only when their words are present; Left cannot be given without
    // Top.
    if (rest.size() >= 1) {
        if (!ParseInt(rest[0], "Top", v, a.Error)) return a;
        s.Top = v;
    }
    if (rest.size() >= 2) {
        if (!ParseInt(rest[1], "Left", v, a.Error)) return a;
        s.Left = v;
    }
    return a;
}

TCommandAction ParseDownload(std::string_view line) {
    TCommandAction a;
    a.Kind = ckDownload;
    std::vector<std::string> args = QuotedArguments(line, 3, &a.Error);
    if (!a.Error.empty()) return a;
    if (args.size() < 2) {
        a.Error = "needs an address and a baud rate";
        return a;
    }
    a.Download.Address = args[0];
    if (!ParseInt(args[1], "baud rate", a.Download.BaudRate, a.Error)) return a;
    // The third word is the generation word or nothing: any other text (a typing
    // error, "gen2") would download silently with the wrong generation.
    if (args.size() >= 3 && args[2] != "GEN1" && args[2] != "GEN2") {
        a.Error = "'" + args[2] + "' is no generation word (GEN1 or GEN2)";
        return a;
    }
    // A missing third word means generation 1. Words after the third are never read, because the
    // argument limit is 3.
    a.Download.Generation = (args.size() >= 3 && args[2] == "GEN2") ? 2 : 1;
    return a;
}

TCommandAction ParseGen(std::string_view line) {
    TCommandAction a;
    a.Kind = ckGen;
    std::vector<std::string> args = QuotedArguments(line, 1, &a.Error);
    if (!a.Error.empty()) return a;
    if (args.empty()) {
        a.Error = "needs a logger generation (1 or 2)";
        return a;
    }
    if (!ParseInt(args[0], "generation", a.Generation, a.Error)) return a;
    // The rejected number stays in Generation, so only Error tells that it must not be used.
    if (a.Generation != 1 && a.Generation != 2)
        a.Error = "logger generation " + args[0] + " is neither 1 nor 2";
    return a;
}

TCommandAction ParseSet(std::string_view line) {
    TCommandAction a;
    a.Kind = ckSet;
    std::vector<std::string> args = QuotedArguments(line, 2, &a.Error);
    if (!a.Error.empty()) return a;
    if (args.empty()) {
        a.Error = "needs an address";
        return a;
    }
    a.Set.Address = args[0];
    // With an address alone BaudRate is left unassigned.
    if (args.size() >= 2) {
        int32_t baud = 0;
        if (!ParseInt(args[1], "baud rate", baud, a.Error)) return a;
        a.Set.BaudRate = baud;
    }
    return a;
}

}  // namespace

const char* CommandKindName(TCommandKind kind) {
    switch (kind) {
    case ckProject: return "PROJECT";
    case ckScanSite: return "SCANSITE";
    case ckDownload: return "DOWNLOAD";
    case ckGen: return "GEN";
    case ckSet: return "SET";
    }
    return "?";
}

std::string CommandWordOf(std::string_view line) {
    // Without a blank, find returns npos and the whole line is the word; a leading blank gives an
    // empty word.
    return std::string(line.substr(0, line.find(' ')));
}

std::vector<std::string> QuotedArguments(std::string_view line, size_t maxCount,
                                         std::string* error) {
    std::vector<std::string> args;
    size_t blank = line.find(' ');
    while (blank != std::string_view::npos && args.size() < maxCount) {
        std::string value;
        size_t end = 0;
        // Arguments read before an unclosed quote are still returned, so the count alone does not
        // show the failure.
        if (!ReadArgument(line, blank + 1, value, end, error)) break;
        args.push_back(std::move(value));
        // The search resumes at end, so text stuck to a closing quote is skipped: the arguments
        // "A"x B yield A and B.
        blank = line.find(' ', end);
    }
    return args;
}

std::string TParsedCommandLine::FirstError() const {
    // Errors are reported in action order. A line that matched no command also returns an empty
    // text, just like a valid one.
    for (const TCommandAction& a : Actions)
        if (!a.Error.empty()) return std::string(CommandKindName(a.Kind)) + ": " + a.Error;
    return {};
}

TParsedCommandLine ParseCommandLine(std::string_view line) {
    TParsedCommandLine parsed;
    parsed.Line = std::string(line);
    parsed.CommandWord = CommandWordOf(line);
    std::string word = UpperCase(parsed.CommandWord);
    // Names are matched anywhere in the upper-cased command word, so download works and one word
    // can trigger several actions, in the fixed order below. SCANSITE differs: it is
    // case-sensitive and is looked for in the whole line, arguments included.
    auto has = [&](const char* name) { return word.find(name) != std::string::npos; };
    if (has("PROJECT")) parsed.Actions.push_back(ParseProject(line));
    if (line.find("SCANSITE") != std::string_view::npos) parsed.Actions.push_back(ParseScanSite(line));
    if (has("DOWNLOAD")) parsed.Actions.push_back(ParseDownload(line));
    if (has("GEN")) parsed.Actions.push_back(ParseGen(line));
    if (has("SET")) parsed.Actions.push_back(ParseSet(line));
    return parsed;
}
