/*
 * Searches a list of serial ports for the one whose device sends the prompt character. Start
 * launches a coordinator thread, which gives each port a thread of its own and looks at the
 * outcomes every PollMs. The result is settled once, by a compare-exchange on FDataLoggerOn, so a
 * cancel and a find cannot overwrite each other. The port threads are joined before FComplete is
 * set, and the error list is filled between the two, so read it only after WaitUntilComplete.
 */
#include "visit/PortDiscovery.h"

#include <chrono>
#include <exception>

#include "logger/link/PortNames.h"
#include "logger/link/SerialLoggerPort.h"
#include "util/Clock.h"

namespace {

// The logger's prompt.
constexpr uint8_t Prompt = '*';
// How long one wait on the port may block before the flags are looked at again.
constexpr int PollMs = 20;

}  // namespace

// ---- one port -------------------------------------------------------------------------------

TTestComPortForLogger::TTestComPortForLogger(std::string portName, std::stop_token stop, int timeOutMs)
    : FPortName(std::move(portName)), FStop(std::move(stop)), FTimeOutMs(timeOutMs) {}

bool TTestComPortForLogger::Run() {
    uint8_t lastCharacter = 0;
    try {
        // 8 data bits, 2 stop bits, no parity (the serial port's set-up), 4800 baud.
        TSerialLoggerPort port(FPortName, 4800);
        const auto deadline = Clock().Now() + std::chrono::milliseconds(FTimeOutMs);
        if (port.Open() == poOK) {
            port.SetRTS(true);
            while (!FStop.stop_requested() && Clock().Now() < deadline) {
                TBytes received;
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock().Now());
                // The wait is cut to the time left: 7 ms before the deadline it is 7, not 20. The
                // lower bound of 0 covers a deadline that passes between the loop's test and this
                // line.
                port.Read(received, int(std::min<int64_t>(PollMs, std::max<int64_t>(left.count(), 0))));
                // Only the last byte of a chunk counts: "ab*" ends the loop, "*ab" does not.
                if (!received.empty()) lastCharacter = received.back();
                if (lastCharacter == Prompt) break;
            }
            port.SetRTS(false);
            port.Close();
        }
    } catch (const std::exception& e) {
        FError = e.what();
        // Clearing the byte makes a port count as not found even when the exception came after its
        // prompt, for instance while closing.
        lastCharacter = 0;
    }
    return lastCharacter == Prompt;
}

// ---- the coordinator --------------------------------------------------------------------------

TFindLoggerComNumber::TFindLoggerComNumber(std::vector<std::string> portNames, int timeOutMs,
                                           int maxConcurrent)
    : FPortNames(std::move(portNames)), FTimeOutMs(timeOutMs), FMaxConcurrent(std::max(1, maxConcurrent)) {}

TFindLoggerComNumber::~TFindLoggerComNumber() {
    // Destroying the callback first waits out a Cancel it may be running on another thread, so the
    // outside token can no longer reach this object. The join must follow, because destroying a
    // joinable std::thread ends the program.
    FCancelFromOutside.reset();
    Cancel();
    WaitUntilComplete();
}

void TFindLoggerComNumber::Start(std::stop_token cancel) {
    if (FThread.joinable()) return;
    // Runs at once when the token is stopped already.
    FCancelFromOutside.emplace(std::move(cancel), std::function<void()>([this] { Cancel(); }));
    FThread = std::thread([this] { Coordinate(); });
}

void TFindLoggerComNumber::Cancel() {
    // Only a running search becomes cancelled; a result that is already set stays.
    int expected = psRunning;
    FDataLoggerOn.compare_exchange_strong(expected, psCancelled);
    FStop.request_stop();
}

std::string TFindLoggerComNumber::FoundPortName() const {
    // The atomic is read once, so the index tested is the index used.
    const int index = FFoundIndex;
    return index >= 0 ? FPortNames[size_t(index)] : std::string();
}

void TFindLoggerComNumber::WaitUntilComplete() {
    if (FThread.joinable()) FThread.join();
}

std::vector<std::string> TFindLoggerComNumber::AllPossiblePorts() {
    std::vector<std::string> names;
    for (int n = 1; n <= 256; ++n) names.push_back("COM" + std::to_string(n));
    return names;
}

void TFindLoggerComNumber::Coordinate() {
    enum TOutcome { ocRunning, ocFound, ocTimedOut };
    struct TWorker {
        std::atomic<int> Outcome{ocRunning};
        std::string Error;
        std::thread Thread;
        bool Started = false;
    };
    // Sized once and never resized, because each port thread keeps a reference to its element.
    std::vector<TWorker> workers(FPortNames.size());
    const std::stop_token stop = FStop.get_token();
    size_t next = 0;
    auto running = [&] {
        int count = 0;
        for (const TWorker& w : workers)
            if (w.Started && w.Outcome == ocRunning) ++count;
        return count;
    };
    int result = psRunning;
    for (;;) {
        if (stop.stop_requested()) {
            result = psCancelled;
            break;
        }
        // Keep up to FMaxConcurrent tests running.
        while (next < workers.size() && running() < FMaxConcurrent) {
            TWorker& w = workers[next];
            w.Thread = std::thread([&w, name = FPortNames[next], stop, timeOut = FTimeOutMs] {
                TTestComPortForLogger test(name, stop, timeOut);
                const bool found = test.Run();
                w.Error = test.Error();
                w.Outcome = found ? ocFound : ocTimedOut;
            });
            w.Started = true;
            ++next;
        }
        // The first port seen answering wins.
        bool allTimedOut = next == workers.size();
        // Ports are checked in list order, so of two that answered within one poll the earlier
        // wins. With an empty list allTimedOut stays true and the search ends as timed out.
        for (size_t i = 0; i < workers.size() && result == psRunning; ++i) {
            if (workers[i].Outcome == ocFound) {
                // Stored before the result is published, so whoever sees a positive Result() also
                // gets the name. A cancel may still win afterwards, so check Result() first.
                FFoundIndex = int(i);
                const int number = ComPortNumber(FPortNames[i]);
                result = number > 0 ? number : 1;
            } else if (workers[i].Outcome != ocTimedOut) {
                allTimedOut = false;
            }
        }
        if (result != psRunning) break;
        if (allTimedOut) {
            result = psTimedOut;
            break;
        }
        Clock().SleepFor(PollMs);
    }
    // A cancel that came meanwhile has set the result already.
    int expected = psRunning;
    FDataLoggerOn.compare_exchange_strong(expected, result);
    // After a find this ends the other tests at their next look at the token, which keeps the
    // joins below short.
    FStop.request_stop();
    for (TWorker& w : workers)
        if (w.Thread.joinable()) w.Thread.join();
    for (std::size_t i = 0; i < workers.size(); ++i)
        if (!workers[i].Error.empty()) FErrors.push_back(FPortNames[i] + ": " + workers[i].Error);
    FComplete = true;
}
