#pragma once
// The command queue (CommandStringList) and its queue step.
//
// Command lists put their lines at the end of the queue; every tick of the
// 3000 ms command-processing timer (the window's or the command-line front
// end's) calls ProcessNextCommand, which takes the first line out and hands each
// matching command to a TCommandExecutor. While a command runs the processing
// flag is set, so a tick that arrives meanwhile (a long download that keeps the
// event loop alive) does nothing.

#include <deque>
#include <string>
#include <vector>

#include "interaction/CommandLineParser.h"

class TCommandHistory;

// The ordered list of queued command lines: appended at the end, taken from the
// front.
class TCommandQueue {
public:
    void Append(std::string line) { FLines.push_back(std::move(line)); }
    bool Empty() const { return FLines.empty(); }
    size_t Count() const { return FLines.size(); }
    const std::string& operator[](size_t index) const { return FLines[index]; }
    std::string TakeFirst();  // the queue must not be empty
    void Clear() { FLines.clear(); }
    std::vector<std::string> Lines() const { return {FLines.begin(), FLines.end()}; }

private:
    std::deque<std::string> FLines;
};

// What the queue's commands do. The window and the command-line front end
// implement it over the logger interface, the project registry and the site
// visit; a command that fails throws or reports through its own messages.
class TCommandExecutor {
public:
    virtual ~TCommandExecutor() = default;
    // Activate every projects.ini entry whose Name equals `name` exactly; false
    // when no entry has that name (the line fails and the list ends there).
    virtual bool ActivateProject(const std::string& name) = 0;
    virtual void ScanSite(const TScanSiteArguments& args) = 0;
    virtual void Download(const TDownloadCommand& command) = 0;
    virtual void SelectGeneration(int generation) = 0;
    virtual void SetAddress(const TSetCommand& command) = 0;
    // A line whose arguments could not be used, or a command that raised an
    // error: `message` names the command and what was wrong. The rest of the line
    // is not carried out; the queue goes on with the next line, except after a
    // PROJECT naming no registered project, which empties the queue: the lines
    // after it were meant for that project.
    virtual void CommandFailed(const std::string& line, const std::string& message) = 0;
};

enum TQueueStepResult {
    qsBusy,       // a command is still being carried out: nothing done
    qsEmpty,      // the queue is empty: stop the timer (and end a scanner run)
    qsProcessed,  // one line was taken out and carried out
};

// Appends the queue's entries to the history as " CommandStringList[i]=line".
void RecordCommandQueue(TCommandHistory& history, const TCommandQueue& queue);

class TCommandProcessor {
public:
    TCommandProcessor(TCommandQueue& queue, TCommandHistory& history, bool& processingCommand);

    // One queue step. When it returns qsEmpty the caller stops its timer and, in
    // scanner mode, ends the program.
    TQueueStepResult ProcessNextCommand(TCommandExecutor& executor);

private:
    void RunLine(const std::string& line, TCommandExecutor& executor);

    TCommandQueue& FQueue;
    TCommandHistory& FHistory;
    bool& FProcessingCommand;
};
