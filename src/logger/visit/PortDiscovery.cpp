/*
 * Finds the serial port a logger answers on by listening for its prompt on many ports at once.
 * Start launches a coordinator thread, which runs one test thread per port up to a limit and polls
 * the flags they share. The first success, a timeout of all ports or a cancel ends the search; the
 * coordinator then stops and joins the tests before it publishes its result and sets the
 * completion flag. Cancel may publish its own result earlier, so only the completion flag shows
 * that the threads are done.
 */
#include "logger/visit/PortDiscovery.h"

#include <chrono>
#include <exception>

#include "logger/link/PortNames.h"
#include "logger/link/SerialLoggerPort.h"

namespace {

using TClock = std::chrono::steady_clock;

// The logger's prompt.
constexpr uint8_t Prompt = '*';
// How long one wait on the port may block before the flags are looked at again.
constexpr int PollMs = 20;

}  // namespace

// ---- one port -------------------------------------------------------------------------------

TTestComPortForLogger::TTestComPortForLogger(std::string portName, std::shared_ptr<TFoundLogger> found,
                                             std::shared_ptr<TTimedOut> timedOut,
                                             std::shared_ptr<TCanceled> cancel, int timeOutMs)
    : FPortName(std::move(portName)),
      FFound(std::move(found)),
      FTimedOut(std::move(timedOut)),
      FCancel(std::move(cancel)),
      FTimeOutMs(timeOutMs) {}

// Ends by setting either the found or the timed-out flag, also after a cancel, a failed open or a
// caught exception. The coordinator relies on this to free the slot and to notice that all ports
// are finished.
void TTestComPortForLogger::Run() {
    uint8_t lastCharacter = 0;
    try {
        // 8 data bits, 2 stop bits, no parity (the serial port's set-up), 4800 baud.
        TSerialLoggerPort port(FPortName, 4800);
        // Taken before Open, so a slow open uses up part of the port's time.
        const auto deadline = TClock::now() + std::chrono::milliseconds(FTimeOutMs);
        if (port.Open() == poOK) {
            port.SetRTS(true);
            while (!FCancel->Value && TClock::now() < deadline) {
                TBytes received;
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
                // Waits at most 20 ms, so a cancel is noticed soon. With 7 ms left it waits 7, and
                // a deadline passed since the loop test gives 0 instead of a negative wait.
                port.Read(received, int(std::min<int64_t>(PollMs, std::max<int64_t>(left.count(), 0))));
                // Only the last byte of a read counts: "12*" is a match, "*1" is not.
                if (!received.empty()) lastCharacter = received.back();
                if (lastCharacter == Prompt) break;
            }
            port.SetRTS(false);
            port.Close();
        }
    } catch (const std::exception& e) {
        FError = e.what();
        // A prompt seen before the exception no longer counts as an answer.
        lastCharacter = 0;
    }
    if (lastCharacter == Prompt)
        FFound->Value = true;
    else
        FTimedOut->Value = true;
}

// ---- the coordinator --------------------------------------------------------------------------

TFindLoggerComNumber::TFindLoggerComNumber(std::vector<std::string> portNames, int timeOutMs,
                                           int maxConcurrent)
    : FPortNames(std::move(portNames)),
      FTimeOutMs(timeOutMs),
      FMaxConcurrent(std::max(1, maxConcurrent)),
      FCancel(std::make_shared<TCanceled>()),
      FDataLoggerOn(std::make_shared<TComNumber>()),
      FComplete(std::make_shared<TAllThreadsComplete>()) {}

// The coordinator uses this object's members, and destroying a std::thread that is still joinable
// ends the program, so the thread must be joined here.
TFindLoggerComNumber::~TFindLoggerComNumber() {
    Cancel();
    WaitUntilComplete();
}

void TFindLoggerComNumber::Start() {
    // A search that has ended but was not yet joined still counts as joinable, so Start does
    // nothing then either.
    if (FThread.joinable()) return;
    FThread = std::thread([this] { Coordinate(); });
}

void TFindLoggerComNumber::Cancel() {
    FCancel->Value = true;
    int expected = psRunning;
    // Replaces the value only while it is psRunning, so a result already published stays.
    FDataLoggerOn->Value.compare_exchange_strong(expected, psCancelled);
}

std::string TFindLoggerComNumber::FoundPortName() const {
    // Read once, so the test and the lookup use the same value.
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
    struct TWorker {
        std::shared_ptr<TFoundLogger> Found = std::make_shared<TFoundLogger>();
        std::shared_ptr<TTimedOut> TimedOut = std::make_shared<TTimedOut>();
        // Separate from FCancel: the coordinator also stops the remaining tests after a success.
        std::shared_ptr<TCanceled> Cancel = std::make_shared<TCanceled>();
        std::shared_ptr<TTestComPortForLogger> Test;
        std::thread Thread;
        bool Started = false;
    };
    // Sized once and never grown, so references to workers stay valid. With no port names, the
    // first pass finds nothing left to wait for and ends as psTimedOut.
    std::vector<TWorker> workers(FPortNames.size());
    size_t next = 0;
    // A test stops counting once either flag is set, even if its thread is not joined yet.
    auto running = [&] {
        int count = 0;
        for (const TWorker& w : workers)
            if (w.Started && !w.Found->Value && !w.TimedOut->Value) ++count;
        return count;
    };
    int result = psRunning;
    for (;;) {
        if (FCancel->Value) {
            result = psCancelled;
            break;
        }
        // Keep up to FMaxConcurrent tests running.
        while (next < workers.size() && running() < FMaxConcurrent) {
            TWorker& w = workers[next];
            auto test = std::make_shared<TTestComPortForLogger>(FPortNames[next], w.Found, w.TimedOut,
                                                                 w.Cancel, FTimeOutMs);
            w.Test = test;
            // The lambda holds its own shared pointer, which keeps the test alive while the thread
            // runs.
            w.Thread = std::thread([test] { test->Run(); });
            w.Started = true;
            ++next;
        }
        // The first port seen answering wins.
        bool allTimedOut = next == workers.size();
        // If several ports have answered by the same pass, the earliest in the list wins. Ports
        // not yet started keep allTimedOut false.
        for (size_t i = 0; i < workers.size() && result == psRunning; ++i) {
            if (workers[i].Found->Value) {
                FFoundIndex = int(i);
                const int number = ComPortNumber(FPortNames[i]);
                // A name that yields no number still gives a positive result; FoundPortName tells
                // the actual port.
                result = number > 0 ? number : 1;
            } else if (!workers[i].TimedOut->Value) {
                allTimedOut = false;
            }
        }
        if (result != psRunning) break;
        if (allTimedOut) {
            result = psTimedOut;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
    // All flags are raised before the first join, so the tests wind down together rather than one
    // after another.
    for (TWorker& w : workers) w.Cancel->Value = true;
    for (TWorker& w : workers)
        if (w.Thread.joinable()) w.Thread.join();
    // Errors are read after the joins, when no test can still be writing them. Ports never started
    // have no Test.
    for (const TWorker& w : workers)
        if (w.Test && !w.Test->Error().empty()) FErrors.push_back(w.Test->PortName() + ": " + w.Test->Error());
    // If Cancel has already stored psCancelled, that value stays.
    int expected = psRunning;
    FDataLoggerOn->Value.compare_exchange_strong(expected, result);
    // Set last, so whoever sees it also finds the result and the errors in place.
    FComplete->Value = true;
}
