#pragma once
// Command-list files (".cll"): their lines go into the command queue as they are;
// the queue step parses each line when it comes to it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TCommandHistory;
class TCommandQueue;

struct TCommandListLoad {
    size_t LinesAdded = 0;
    // True when the lines were taken: the caller starts the command-processing
    // timer. A list whose first line is blank adds nothing and starts nothing.
    bool StartTimer = false;
    // The line number (from 1) in the text of each line queued, in queue order.
    std::vector<size_t> LineNumbers;
};

// Queues every non-blank line of `text` (lines end in CR LF, LF or CR), recording
// each in the history (" LoadVestrelFile() is adding <line> to the
// CommandStringList."), then the whole queue. `processMessages`, when given, runs
// before each line is appended (the window keeps its event loop alive).
TCommandListLoad LoadCommandListText(std::string_view text, TCommandQueue& queue,
                                     TCommandHistory& history,
                                     const std::function<void()>& processMessages = {});

// Same for a file; throws std::runtime_error naming the file when it cannot be read.
TCommandListLoad LoadCommandListFile(const std::string& fileName, TCommandQueue& queue,
                                     TCommandHistory& history,
                                     const std::function<void()>& processMessages = {});

// A line of a command list that would fail when its turn comes.
struct TCommandListProblem {
    size_t LineNumber = 0;  // from 1
    std::string Line;
    std::string Message;
};

// Checks every line without queueing or running anything: lines whose commands
// have unusable arguments, and non-blank lines that are no command at all.
std::vector<TCommandListProblem> CheckCommandListText(std::string_view text);
