/*
 * Feeds command-list text to the queue line by line without parsing it here, and separately checks
 * such text by parsing it without a queue. Both paths stop at a blank first line and skip later
 * blank ones, and both number lines from 1 with blank ones counted, so a reported problem can be
 * matched to a queued line.
 */
#include "app/CommandListFile.h"

#include <exception>

#include "interaction/CommandHistory.h"
#include "interaction/CommandLineParser.h"
#include "interaction/CommandQueue.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {
constexpr int MaxAppendAttempts = 50;
}

TCommandListLoad LoadCommandListText(std::string_view text, TCommandQueue& queue,
                                     TCommandHistory& history,
                                     const std::function<void()>& processMessages) {
    TCommandListLoad result;
    std::vector<std::string> lines = SplitLines(text);
    // Leaves before anything is recorded, with StartTimer still false.
    if (lines.empty() || Trim(lines[0]).empty()) return result;
    for (size_t number = 1; number <= lines.size(); ++number) {
        const std::string& line = lines[number - 1];
        history.Record(" LoadVestrelFile() is adding " + line + " to the CommandStringList.");
        if (Trim(line).empty()) continue;
        // A line that still fails after 50 tries is dropped and loading goes on with the next;
        // LineNumbers then has no entry for it.
        for (int attempt = 1; attempt <= MaxAppendAttempts; ++attempt) {
            try {
                // Inside the try, so an exception from the callback also uses up an attempt.
                if (processMessages) processMessages();
                queue.Append(line);
                ++result.LinesAdded;
                result.LineNumbers.push_back(number);
                break;
            } catch (const std::exception& e) {
                history.Record(
                    " LoadVestrelFile() hit an exception adding a command to CommandStringList" +
                    std::string(e.what()));
            }
        }
    }
    RecordCommandQueue(history, queue);
    // Set even when no line could be appended.
    result.StartTimer = true;
    return result;
}

TCommandListLoad LoadCommandListFile(const std::string& fileName, TCommandQueue& queue,
                                     TCommandHistory& history,
                                     const std::function<void()>& processMessages) {
    return LoadCommandListText(ReadFileText(fileName), queue, history, processMessages);
}

std::vector<TCommandListProblem> CheckCommandListText(std::string_view text) {
    std::vector<TCommandListProblem> problems;
    std::vector<std::string> lines = SplitLines(text);
    if (!lines.empty() && Trim(lines[0]).empty()) {
        problems.push_back({1, lines[0], "the first line is blank: nothing is queued"});
        return problems;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (Trim(lines[i]).empty()) continue;
        TParsedCommandLine parsed = ParseCommandLine(lines[i]);
        std::string message;
        if (parsed.Actions.empty())
            message = "'" + parsed.CommandWord + "' is not a command (PROJECT, SCANSITE, "
                      "DOWNLOAD, GEN or SET)";
        else
            message = parsed.FirstError();
        if (!message.empty()) problems.push_back({i + 1, lines[i], message});
    }
    return problems;
}
