#pragma once
// Looking for a logger on the serial ports: one worker per port opens it at
// 4800 baud, raises RTS and waits for the logger's "*" prompt within the time-out.
// A coordinator thread runs the workers (a bounded number at a time) and stops
// them all through the search's one stop source as soon as one port answers,
// every port has timed out or the search is cancelled.
//
//   TFindLoggerComNumber search({"COM3", "/dev/ttyUSB0"}, 3000);
//   search.Start(operationStopToken);   // a stop of the token cancels the search
//   search.WaitUntilComplete();
//   if (search.Result() > 0) use search.FoundPortName();
//
// Results: > 0 found (the COM number of the port, or 1 for a device path
// without one); -1 every port timed out; -2 cancelled; 0 while running.

#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

constexpr int psRunning = 0;
constexpr int psTimedOut = -1;
constexpr int psCancelled = -2;

// Tests one port; Run() blocks until "*" came, the time-out passed or `stop` was
// stopped, and is true when the prompt came. A port that cannot be opened counts
// as timed out at once; one whose test raised an exception too, and Error() then
// holds its text.
class TTestComPortForLogger {
public:
    TTestComPortForLogger(std::string portName, std::stop_token stop, int timeOutMs);
    bool Run();
    const std::string& PortName() const { return FPortName; }
    // The text of the exception that ended the test; empty when none did. Read
    // it once Run has returned.
    const std::string& Error() const { return FError; }

private:
    std::string FPortName;
    std::stop_token FStop;
    int FTimeOutMs;
    std::string FError;
};

class TFindLoggerComNumber {
public:
    // `portNames`: "COMn" names or device paths. At most `maxConcurrent` ports
    // are tested at once; every port gets the same time-out.
    TFindLoggerComNumber(std::vector<std::string> portNames, int timeOutMs, int maxConcurrent = 32);
    ~TFindLoggerComNumber();  // cancels and waits
    TFindLoggerComNumber(const TFindLoggerComNumber&) = delete;
    TFindLoggerComNumber& operator=(const TFindLoggerComNumber&) = delete;

    // Starts the coordinator. Stopping `cancel` (an operation's token) cancels
    // the search as Cancel() does.
    void Start(std::stop_token cancel = {});
    // Any thread.
    void Cancel();
    int Result() const { return FDataLoggerOn; }
    // The port that answered (valid once Result() > 0).
    std::string FoundPortName() const;
    bool AllThreadsComplete() const { return FComplete; }
    void WaitUntilComplete();
    // After WaitUntilComplete: "<port>: <reason>" for each port whose test raised
    // an exception (it counted as timed out).
    const std::vector<std::string>& Errors() const { return FErrors; }

    // "COM1" ... "COM256", the deep search's list.
    static std::vector<std::string> AllPossiblePorts();

private:
    void Coordinate();

    std::vector<std::string> FPortNames;
    int FTimeOutMs;
    int FMaxConcurrent;
    // Stops the coordinator and every port test.
    std::stop_source FStop;
    std::atomic<int> FDataLoggerOn{psRunning};
    std::atomic<bool> FComplete{false};
    std::atomic<int> FFoundIndex{-1};
    std::optional<std::stop_callback<std::function<void()>>> FCancelFromOutside;
    std::vector<std::string> FErrors;
    std::thread FThread;
};
