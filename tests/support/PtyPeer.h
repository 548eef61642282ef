#pragma once
// The far end of a real pseudo-terminal, played by a thread of the test: bytes the
// program writes to the slave side arrive here, are handed to `Serve` and its
// answer is written back. It can also send some bytes on its own at a fixed
// period (a logger's idle prompt). Every test that needs a terminal opens it here.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "util/HexUtils.h"

class TPtyPeer {
public:
    // Gets every byte received so far (it removes what it has used) and returns
    // the bytes to send back.
    using TServe = std::function<TBytes(TBytes& pending)>;

    // `every` bytes are sent each `period` whatever arrives (none when empty).
    explicit TPtyPeer(TServe serve, TBytes every = {},
                      std::chrono::milliseconds period = std::chrono::milliseconds(50))
        : FServe(std::move(serve)), FEvery(std::move(every)), FPeriod(period) {
        char name[256] = {};
        if (openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0) return;
        termios raw{};
        tcgetattr(FSlave, &raw);
        cfmakeraw(&raw);
        tcsetattr(FSlave, TCSANOW, &raw);
        FSlaveName = name;
        FThread = std::thread([this] { Run(); });
    }
    ~TPtyPeer() {
        FStop = true;
        if (FThread.joinable()) FThread.join();
        CloseMaster();
        if (FSlave >= 0) ::close(FSlave);
    }
    bool Ok() const { return !FSlaveName.empty(); }
    const std::string& SlaveName() const { return FSlaveName; }
    // Hangs up: the program's side then sees the line closed.
    void CloseMaster() {
        FStop = true;
        if (FThread.joinable()) FThread.join();
        std::lock_guard<std::mutex> lock(FMutex);
        if (FMaster >= 0) ::close(FMaster);
        FMaster = -1;
        if (FSlave >= 0) ::close(FSlave);
        FSlave = -1;
    }

private:
    void Run() {
        using TClock = std::chrono::steady_clock;
        TBytes pending;
        TClock::time_point next = TClock::now();
        while (!FStop) {
            if (!FEvery.empty() && TClock::now() >= next) {
                Send(FEvery);
                next += FPeriod;
            }
            pollfd p{FMaster, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
            uint8_t buffer[4096];
            const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
            if (n <= 0) continue;
            pending.insert(pending.end(), buffer, buffer + n);
            Send(FServe(pending));
        }
    }
    void Send(const TBytes& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(FMaster, bytes.data() + done, bytes.size() - done);
            if (w <= 0) break;
            done += size_t(w);
        }
    }

    TServe FServe;
    TBytes FEvery;
    std::chrono::milliseconds FPeriod;
    int FMaster = -1;
    int FSlave = -1;
    std::string FSlaveName;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::mutex FMutex;
};

// Serves complete frames from a fake logger, keeping partial frames pending.
template <class TLogger>
TBytes ServeFrames(TLogger& logger, TBytes& pending) {
    TBytes out;
    while (!pending.empty()) {
        const size_t length = TLogger::FrameLength(pending);
        if (length == 0 || pending.size() < length) break;
        const TBytes frame(pending.begin(), pending.begin() + length);
        pending.erase(pending.begin(), pending.begin() + length);
        if (std::optional<TBytes> reply = logger.Respond(frame))
            out.insert(out.end(), reply->begin(), reply->end());
    }
    return out;
}
