/*
 * Runs one poll loop that moves bytes between descriptors and the engines that answer as the
 * logger. Open creates the endpoints and must come before Run; pseudo-terminal sessions last until
 * the server is destroyed, while TCP sessions come through Accept and go through Close. Each pass
 * asks the sessions when output is next due, sleeps until then or until input arrives, feeds input
 * to the engines and writes what they release. Session times are seconds since the server was
 * constructed. Stop sets a flag and wakes the loop through a pipe.
 */
#include "tools/vestrel-sim/sim/SimServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

// Exactly one of Protocol, Modem and Gateway is set, and the methods forward to whichever is
// non-null. Run uses Kind only to tell pseudo-terminals from sockets. The session owns both
// descriptors.
struct TSimServer::TSession {
    enum TKind { skPty, skModem, skTcp, skPacket } Kind;
    int Fd = -1;
    int SlaveFd = -1;  // kept open so the pseudo-terminal lives between users
    std::unique_ptr<TSimProtocol> Protocol;
    std::unique_ptr<TSimModem> Modem;
    std::unique_ptr<TSimPacketGateway> Gateway;
    TBytes Pending;          // output the descriptor would not take yet
    double SilentUntil = 0;  // pseudo-terminal "disconnect": nothing in or out

    void Receive(const uint8_t* d, size_t n, double now) {
        if (Protocol) Protocol->Receive(d, n, now);
        if (Modem) Modem->Receive(d, n, now);
        if (Gateway) Gateway->Receive(d, n, now);
    }
    void Take(TBytes& out, double now) {
        if (Protocol) {
            Protocol->Poll(now);
            Protocol->Take(out, now);
        }
        if (Modem) Modem->Take(out, now);
        if (Gateway) Gateway->Take(out, now);
    }
    double NextDue(double now) const {
        if (Protocol) return Protocol->NextDue(now);
        if (Modem) return Modem->NextDue(now);
        if (Gateway) return Gateway->NextDue(now);
        return 1e300;
    }
    // For a modem or gateway this equals NextDue, so SimWakeTime has nothing to batch and keeps to
    // the due time itself.
    double LastDue(double now) const {
        return Protocol ? Protocol->LastDue(now) : NextDue(now);
    }
    // A modem never asks for this, so Run's pseudo-terminal branch, which uses Protocol, is
    // reached only by a session that has one.
    bool Disconnect() const {
        if (Protocol) return Protocol->DisconnectRequested();
        if (Gateway) return Gateway->DisconnectRequested();
        return false;
    }
    ~TSession() {
        if (Fd >= 0) ::close(Fd);
        if (SlaveFd >= 0) ::close(SlaveFd);
    }
};

TSimServer::TSimServer(TSimLogger& logger, const TSimServerOptions& options)
    : FLogger(logger), FOptions(options), FStart(std::chrono::steady_clock::now()) {}

TSimServer::~TSimServer() {
    FSessions.clear();
    for (int fd : {FTcpListener, FPacketListener, FWakeRead, FWakeWrite})
        if (fd >= 0) ::close(fd);
}

double TSimServer::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
}

static int OpenPty(int& slave, std::string& path) {
    int master = -1;
    char name[256] = {0};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error(Errno("openpty"));
    // Raw on both sides: no echo, no line editing, no CR/LF translation.
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    SetNonBlocking(master);
    path = name;
    return master;
}

// With port 0 the system picks a free port, and getsockname reports the real one in `actualPort`.
static int Listen(const std::string& bind, int port, int& actualPort) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error(Errno("socket"));
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    // inet_pton takes dotted addresses only, so a host name such as "localhost" is refused here.
    if (inet_pton(AF_INET, bind.c_str(), &addr.sin_addr) != 1) {
        ::close(fd);
        throw std::runtime_error("not an IPv4 address to listen on: " + bind);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        // The message is built before close, which may overwrite errno.
        std::string msg = Errno("TCP port " + std::to_string(port));
        ::close(fd);
        throw std::runtime_error(msg);
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    actualPort = ntohs(addr.sin_port);
    SetNonBlocking(fd);
    return fd;
}

void TSimServer::Open() {
    int p[2];
    if (pipe(p) != 0) throw std::runtime_error(Errno("pipe"));
    FWakeRead = p[0];
    FWakeWrite = p[1];
    SetNonBlocking(FWakeRead);
    SetNonBlocking(FWakeWrite);
    const double now = Now();
    if (FOptions.Pty) {
        auto s = std::make_unique<TSession>();
        s->Kind = TSession::skPty;
        s->Fd = OpenPty(s->SlaveFd, FPtyPath);
        s->Protocol = std::make_unique<TSimProtocol>(FLogger, FOptions.Protocol);
        s->Protocol->Reset(now);
        FSessions.push_back(std::move(s));
    }
    if (FOptions.Modem) {
        auto s = std::make_unique<TSession>();
        s->Kind = TSession::skModem;
        s->Fd = OpenPty(s->SlaveFd, FModemPath);
        s->Modem = std::make_unique<TSimModem>(FLogger, FOptions.Protocol, FOptions.ModemOptions);
        FSessions.push_back(std::move(s));
    }
    if (FOptions.TcpPort >= 0) FTcpListener = Listen(FOptions.Bind, FOptions.TcpPort, FTcpPort);
    if (FOptions.PacketPort >= 0) FPacketListener = Listen(FOptions.Bind, FOptions.PacketPort, FPacketPort);
}

// The flag is set before the byte is written, so the loop that wakes on the byte sees it. Run
// never clears the flag, so a stopped server stays stopped.
void TSimServer::Stop() {
    FStop = true;
    if (FWakeWrite >= 0) {
        char c = 1;
        (void)!::write(FWakeWrite, &c, 1);
    }
}

void TSimServer::Accept(int listener, bool packets) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    SetNonBlocking(fd);
    int one = 1;
    // Without this, small writes could be held back and merged, which would spoil the timing of
    // replies.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto s = std::make_unique<TSession>();
    s->Fd = fd;
    const double now = Now();
    if (packets) {
        s->Kind = TSession::skPacket;
        s->Gateway = std::make_unique<TSimPacketGateway>(FLogger, FOptions.Protocol, FOptions.PacketTimeoutMs);
    } else {
        s->Kind = TSession::skTcp;
        s->Protocol = std::make_unique<TSimProtocol>(FLogger, FOptions.Protocol);
        s->Protocol->Reset(now);
    }
    FSessions.push_back(std::move(s));
}

void TSimServer::Close(size_t index) { FSessions.erase(FSessions.begin() + long(index)); }

// With now = 10, nextDue = 10.0001 and lastDue = 10.0005 the result is 10.0005; with lastDue =
// 10.02 it is 10.001, a millisecond's batch. A nextDue of 10.05 is kept, as the later of the two
// wins.
double SimWakeTime(double now, double nextDue, double lastDue) {
    if (nextDue <= now) return now;
    const double wake = std::max(nextDue, std::min(lastDue, now + 0.001));
    return std::clamp(wake, now, now + 0.1);
}

void TSimServer::Run() {
    // Wake when a byte falls due, not up to 50 us later (the default timer slack):
    // the last bytes of every reply would come late by that much.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    double lastIdle = Now();
    while (!FStop) {
        double now = Now();
        FLogger.Advance(now * FOptions.Speed);
        double due = now + 0.1, last = now + 0.1;
        for (auto& s : FSessions) {
            due = std::min(due, s->NextDue(now));
            last = std::min(last, s->LastDue(now));
        }
        const double wake = SimWakeTime(now, due, last);
        std::vector<pollfd> fds;
        // The order is fixed: the wake pipe at 0, session i at i + 1, then the listeners that are
        // open.
        fds.push_back({FWakeRead, POLLIN, 0});
        for (auto& s : FSessions) {
            short ev = POLLIN;
            // POLLOUT is asked for only with output waiting; a writable descriptor would otherwise
            // end every wait at once.
            if (!s->Pending.empty()) ev |= POLLOUT;
            fds.push_back({s->Fd, ev, 0});
        }
        if (FTcpListener >= 0) fds.push_back({FTcpListener, POLLIN, 0});
        if (FPacketListener >= 0) fds.push_back({FPacketListener, POLLIN, 0});
        const double wait = std::clamp(wake - now, 0.0, 0.1);
        timespec timeout{};
        // The wait is at most 0.1 s, or 100000000 ns, so tv_sec can stay 0.
        timeout.tv_nsec = long(wait * 1e9);
        // After EINTR the revents fields are still the zeros set above, so the pass goes on as if
        // nothing had arrived.
        if (::ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            char buf[64];
            // Emptied completely, because a byte left in the pipe would make the next ppoll return
            // at once.
            while (::read(FWakeRead, buf, sizeof buf) > 0) {}
        }
        now = Now();
        FLogger.Advance(now * FOptions.Speed);
        std::vector<size_t> closing;
        // FSessions must not change inside this loop, or fds[i + 1] would belong to another
        // session. Closing is therefore only noted here, and accepting waits until afterwards.
        for (size_t i = 0; i < FSessions.size(); ++i) {
            TSession& s = *FSessions[i];
            const pollfd& pf = fds[i + 1];
            const bool pty = s.Kind == TSession::skPty || s.Kind == TSession::skModem;
            if (pf.revents & (POLLIN | POLLHUP | POLLERR)) {
                uint8_t buf[4096];
                ssize_t n = ::read(s.Fd, buf, sizeof buf);
                if (n > 0) {
                    // During a simulated disconnect input is still read, then thrown away, so it
                    // cannot turn up once the silence ends.
                    if (now >= s.SilentUntil) s.Receive(buf, size_t(n), now);
                } else if (!pty && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
                    closing.push_back(i);
                    continue;
                }
                // A pseudo-terminal reads EIO while no program has it open: keep it.
            }
            TBytes out;
            s.Take(out, now);
            if (now < s.SilentUntil) out.clear();
            if (s.Disconnect()) {
                if (pty) {
                    s.Protocol->ClearDisconnect();
                    // With 3000 ms and now = 12.5 the line stays silent until 15.5. The session
                    // itself is kept, since the terminal's path must go on working.
                    s.SilentUntil = now + FOptions.PtyDisconnectMs / 1000.0;
                    s.Pending.clear();
                } else {
                    closing.push_back(i);
                    continue;
                }
            }
            s.Pending.insert(s.Pending.end(), out.begin(), out.end());
            if (!s.Pending.empty()) {
                ssize_t n = ::write(s.Fd, s.Pending.data(), s.Pending.size());
                // After a partial write the rest stays in Pending, and the next pass waits for
                // POLLOUT.
                if (n > 0) s.Pending.erase(s.Pending.begin(), s.Pending.begin() + n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR && !pty) {
                    closing.push_back(i);
                    continue;
                }
                // Nobody reading a pseudo-terminal: do not let idle prompts pile up.
                if (pty && s.Pending.size() > 65536) s.Pending.clear();
            }
        }
        // Indices were noted in ascending order; erasing from the back keeps the remaining ones
        // valid.
        for (auto it = closing.rbegin(); it != closing.rend(); ++it) Close(*it);
        // Adding the closed sessions back gives the count at the time `fds` was built, and so the
        // index of the first listener.
        size_t base = FSessions.size() + closing.size() + 1;
        for (size_t k = base; k < fds.size(); ++k) {
            if (!(fds[k].revents & POLLIN)) continue;
            // Told apart by descriptor, not position, because either listener may be off. One
            // connection is accepted per pass; others waiting keep the listener readable for the
            // next.
            if (fds[k].fd == FTcpListener) Accept(FTcpListener, false);
            else if (fds[k].fd == FPacketListener) Accept(FPacketListener, true);
        }
        if (OnIdle && now - lastIdle >= 1.0) {
            lastIdle = now;
            OnIdle();
        }
    }
}
