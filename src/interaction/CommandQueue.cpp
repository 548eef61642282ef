/*
 * Carries out queued command lines one per step: ProcessNextCommand takes the front line out,
 * RunLine parses it and passes its actions in turn to the executor. A flag owned by the caller and
 * held by reference marks a command in progress and turns away steps that arrive meanwhile.
 * Failures are reported through the executor's CommandFailed; an unknown project also empties the
 * queue.
 */
#include "interaction/CommandQueue.h"

#include <exception>

#include "interaction/CommandHistory.h"
#include "util/NumberText.h"

namespace {
// Thrown by RunLine when the line ends the list.
struct TListEnded {
    std::string Message;
};
}  // namespace

std::string TCommandQueue::TakeFirst() {
    std::string line = std::move(FLines.front());
    FLines.pop_front();
    return line;
}

void RecordCommandQueue(TCommandHistory& history, const TCommandQueue& queue) {
    for (size_t i = 0; i < queue.Count(); ++i)
        history.Record(" CommandStringList[" + IntToStr(static_cast<int64_t>(i)) + "]=" + queue[i]);
}

TCommandProcessor::TCommandProcessor(TCommandQueue& queue, TCommandHistory& history,
                                     bool& processingCommand)
    : FQueue(queue), FHistory(history), FProcessingCommand(processingCommand) {}

TQueueStepResult TCommandProcessor::ProcessNextCommand(TCommandExecutor& executor) {
    FHistory.Record(" CommandProcessingTimerTimer is running");
    if (FProcessingCommand) return qsBusy;
    if (FQueue.Empty()) {
        FHistory.Record(" CommandProcessingTimerTimer is bailing");
        return qsEmpty;
    }
    FHistory.Record("CommandProcessingTimerTimer is processing a command");
    FHistory.Record("Processing queue");
    FHistory.Record("CommandStringList.Count=" + IntToStr(static_cast<int64_t>(FQueue.Count())));
    RecordCommandQueue(FHistory, FQueue);
    FProcessingCommand = true;
    FHistory.Record("Deleting CommandStringList[0]");
    // The line leaves the queue before it runs, so a command that fails is not tried again at the
    // next step.
    std::string line = FQueue.TakeFirst();
    RecordCommandQueue(FHistory, FQueue);
    // The flag is cleared however the command ends, so that one failing line
    // never stalls the rest of the queue.
    try {
        RunLine(line, executor);
    } catch (const TListEnded& e) {
        // TListEnded has no std::exception base, so it needs a handler of its own; the catch-all
        // below would report it without clearing the queue.
        FProcessingCommand = false;
        FHistory.Record(" " + e.Message);
        FHistory.Record(" Clearing CommandStringList");
        // Emptied before the report, so an executor that looks at the queue in CommandFailed finds
        // none of the dropped lines.
        FQueue.Clear();
        executor.CommandFailed(line, e.Message);
    } catch (const std::exception& e) {
        FProcessingCommand = false;
        executor.CommandFailed(line, e.what());
    } catch (...) {
        // Not a standard exception: there is no text to pass on, so say that.
        FProcessingCommand = false;
        executor.CommandFailed(line, "an exception of unknown type (it carries no message)");
    }
    FProcessingCommand = false;
    // Failed lines end here too, so the caller keeps stepping until a later call finds the queue
    // empty.
    return qsProcessed;
}

// A line that matches no command has no actions, so it passes without effect and without an error.
void TCommandProcessor::RunLine(const std::string& line, TCommandExecutor& executor) {
    TParsedCommandLine parsed = ParseCommandLine(line);
    for (const TCommandAction& a : parsed.Actions) {
        // Errors are tested as each action comes up: actions ahead of the faulty one have already
        // run, those behind it are dropped.
        if (!a.Error.empty()) {
            std::string message = std::string(CommandKindName(a.Kind)) + ": " + a.Error;
            FHistory.Record(" " + message);
            executor.CommandFailed(line, message);
            return;
        }
        FHistory.Record(" " + std::string(CommandKindName(a.Kind)) + " " + line);
        switch (a.Kind) {
        case ckProject:
            if (!executor.ActivateProject(a.ProjectName))
                throw TListEnded{"PROJECT: no project named \"" + a.ProjectName +
                                 "\" is registered; the command list ends here"};
            break;
        case ckScanSite: executor.ScanSite(a.ScanSite); break;
        case ckDownload: executor.Download(a.Download); break;
        case ckGen: executor.SelectGeneration(a.Generation); break;
        case ckSet: executor.SetAddress(a.Set); break;
        }
    }
}
