// The simulator on real pseudo-terminals and TCP sockets on 127.0.0.1, in-process and
// as the vestrel-sim program.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "sim/SimTestSupport.h"
#include "tools/vestrel-sim/sim/SimPackets.h"
#include "tools/vestrel-sim/sim/SimServer.h"
#include "util/FileUtils.h"

namespace {

// Reads until `n` bytes arrived or `ms` passed.
TBytes ReadFor(int fd, size_t n, int ms) {
    // The result can be shorter than n, after a timeout or a closed line, so callers check its
    // size before indexing.
    TBytes out;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < n) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the loop, which works out the time left
        // again.
        if (poll(&p, 1, left) <= 0) continue;
        uint8_t buf[4096];
        // Never takes more than was asked for, so bytes of a following reply stay queued for the
        // next call.
        ssize_t k = read(fd, buf, std::min(sizeof buf, n - out.size()));
        if (k <= 0) break;
        out.insert(out.end(), buf, buf + k);
    }
    return out;
}

// Expects a single write to take the whole buffer, which holds for these short frames. A failed
// ASSERT leaves only this function, not the calling test.
void WriteAll(int fd, const TBytes& b) { ASSERT_EQ(write(fd, b.data(), b.size()), ssize_t(b.size())); }

int OpenTerminal(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    termios t{};
    tcgetattr(fd, &t);
    // Raw mode turns off echo, line buffering and newline translation, which would alter binary
    // frames.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

int Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Runs a server on its own thread for the length of a test. Open comes before the thread starts,
// so paths and ports can be read as soon as the constructor returns.
struct TRunningServer {
    explicit TRunningServer(TSimServerOptions o) : Logger(FixedScenario()), Server(Logger, o) {
        Server.Open();
        Thread = std::thread([this] { Server.Run(); });
    }
    ~TRunningServer() {
        // Stop must come before join, which would otherwise wait for a Run that has no reason to
        // return.
        Server.Stop();
        Thread.join();
    }
    // Declared before Server, which is built from it, so it is also destroyed after it.
    TSimLogger Logger;
    TSimServer Server;
    std::thread Thread;
};

TSimServerOptions AllEnds() {
    TSimServerOptions o;
    o.Pty = o.Modem = true;
    // Port 0 lets the system pick a free port; the tests ask the server which one it got.
    o.TcpPort = o.PacketPort = 0;
    o.ModemOptions.ConnectDelayMs = 100;
    // Without echo the modem's answers can be compared whole, with no copy of the command in
    // front.
    o.ModemOptions.Echo = false;
    return o;
}

TEST(SimServer, AnswersOnAPseudoTerminalWithPrompts) {
    TRunningServer s(AllEnds());
    ASSERT_EQ(s.Server.PtyPath().rfind("/dev/pts/", 0), 0u) << s.Server.PtyPath();
    int fd = OpenTerminal(s.Server.PtyPath());
    ASSERT_GE(fd, 0);
    // Asks for more than can arrive, so the call collects idle prompts for the full 600 ms.
    TBytes idle = ReadFor(fd, 100, 600);
    EXPECT_GE(idle.size(), 2u);
    EXPECT_EQ(idle, TBytes(idle.size(), SimPrompt));
    // Drops prompts already received, so that they are not taken for the start of the reply.
    tcflush(fd, TCIFLUSH);
    WriteAll(fd, Frame({0xC0}));
    TBytes r = ReadFor(fd, 12, 1000);
    // Skip any prompt that was on its way, then the reply and its trailing prompt.
    size_t skip = 0;
    while (skip < r.size() && r[skip] == SimPrompt && r.size() - skip > 12) ++skip;
    r.erase(r.begin(), r.begin() + long(skip));
    if (r.size() < 12) {
        TBytes more = ReadFor(fd, 12 - r.size(), 1000);
        r.insert(r.end(), more.begin(), more.end());
    }
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(XorOf(r, 10), r[10]);
    EXPECT_EQ(r[11], SimPrompt);
    close(fd);
}

TEST(SimServer, AnswersOnTcpAsAByteStreamAndAsAPacketGateway) {
    TSimServerOptions o = AllEnds();
    // Without idle prompts the first byte read is the first byte of the reply, and fixed offsets
    // can be used.
    o.Protocol.IdlePrompts = false;
    TRunningServer s(o);
    int fd = Connect(s.Server.TcpPort());
    ASSERT_GE(fd, 0);
    WriteAll(fd, Frame({0xC2}));
    // 80 header bytes, their parity and the trailing prompt.
    TBytes r = ReadFor(fd, 82, 2000);
    ASSERT_EQ(r.size(), 82u);
    EXPECT_EQ(XorOf(r, 80), r[80]);
    EXPECT_EQ(std::string(r.begin() + 1, r.begin() + 12), "SIMULATOR  ");
    close(fd);

    int pfd = Connect(s.Server.PacketPort());
    ASSERT_GE(pfd, 0);
    WriteAll(pfd, SimMakeCommandPacket(200, 12, 6, Frame({0xC0})));
    // The gateway puts 18 bytes in front of the logger's own 12 byte reply.
    TBytes p = ReadFor(pfd, 18 + 12, 2000);
    ASSERT_EQ(p.size(), 30u);
    EXPECT_EQ(p[11], 200);
    // The checksum is stored low byte first and covers the eight bytes from 8 to 15.
    EXPECT_EQ(p[16] | p[17] << 8, SimCRC16(p.data() + 8, 8));
    close(pfd);
}

TEST(SimServer, DialsThroughTheModemPseudoTerminal) {
    TRunningServer s(AllEnds());
    int fd = OpenTerminal(s.Server.ModemPath());
    ASSERT_GE(fd, 0);
    std::string at = "AT\r";
    WriteAll(fd, TBytes(at.begin(), at.end()));
    TBytes ok = ReadFor(fd, 6, 1000);
    EXPECT_EQ(std::string(ok.begin(), ok.end()), "\r\nOK\r\n");
    std::string dial = "ATDT0123\r";
    WriteAll(fd, TBytes(dial.begin(), dial.end()));
    // Two line ends of two bytes around the 12 characters of "CONNECT 9600" make 16. The time
    // limit leaves room for the 100 ms connect delay.
    TBytes c = ReadFor(fd, 16, 2000);
    EXPECT_EQ(std::string(c.begin(), c.end()), "\r\nCONNECT 9600\r\n");
    close(fd);
}

TEST(SimServer, DisconnectFaultClosesTheTcpConnection) {
    TSimServerOptions o = AllEnds();
    o.Protocol.Faults = ParseFaults("disconnect=1");
    TRunningServer s(o);
    int fd = Connect(s.Server.TcpPort());
    ASSERT_GE(fd, 0);
    WriteAll(fd, Frame({0xC0}));
    // Far more than a reply holds, so reading goes on until the connection closes or two seconds
    // pass.
    TBytes r = ReadFor(fd, 1000, 2000);
    for (uint8_t b : r) EXPECT_EQ(b, SimPrompt);  // prompts maybe, never a reply
    pollfd p{fd, POLLIN, 0};
    // A closed connection also counts as readable, and the read that follows then returns 0.
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    char c;
    EXPECT_EQ(read(fd, &c, 1), 0);  // closed by the logger side
    close(fd);
}

// Runs the program with arguments; returns its pid and a pipe of its standard output.
pid_t Spawn(const std::vector<std::string>& args, int& out) {
    // The caller owns the pipe end returned in out and must reap the process with Finish.
    int p[2];
    if (pipe(p) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(p[1], 1);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        close(p[0]);
        std::vector<char*> argv;
        std::string exe = std::string(ORVANE_BIN_DIR) + "/vestrel-sim";
        argv.push_back(exe.data());
        // execv wants non-const pointers but does not change the strings.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only if execv failed. _exit keeps the child from running the test program's own
        // exit handlers.
        _exit(127);
    }
    // While the parent held the write end open, a reader would never see end of file after the
    // program exits.
    close(p[1]);
    out = p[0];
    return pid;
}

// Reads byte by byte so that nothing after the newline is consumed. When five seconds pass without
// a byte, it returns what it has.
std::string ReadLine(int fd) {
    std::string line;
    TBytes c;
    while ((c = ReadFor(fd, 1, 5000)).size() == 1 && c[0] != '\n') line.push_back(char(c[0]));
    return line;
}

// With sig 0 it only waits, with no time limit. A process killed by a signal gives -1, so a result
// of 0 after SIGTERM shows that the program caught it and exited normally.
int Finish(pid_t pid, int sig) {
    if (sig) kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimProgram, ServesTcpAndKeepsItsStateAcrossRuns) {
    // The process id keeps test runs going on at the same time from sharing a state file.
    const std::filesystem::path state = std::filesystem::temp_directory_path() /
                                        ("vestrel-sim-state-" + std::to_string(getpid()) + ".ini");
    std::filesystem::remove(state);
    TBytes firstHeader;
    for (int run = 0; run < 2; ++run) {
        int out = -1;
        pid_t pid = Spawn({"--tcp", "0", "--no-prompts", "--state", state.string(), "--set", "Model=GV",
                           "--set", "Clock=2024-03-10 12:00:00", "--set", "Days=1", "--set", "Unit=17"},
                          out);
        ASSERT_GT(pid, 0);
        std::string line = ReadLine(out);
        ASSERT_EQ(line.rfind("TCP 127.0.0.1:", 0), 0u) << line;
        int fd = Connect(std::stoi(line.substr(14)));
        ASSERT_GE(fd, 0);
        if (run == 0) {
            // Write unit number 99 so that the second run shows the saved header.
            TBytes b0 = {0xC3, 0x00, 99};
            for (char ch : std::string("FROM STATE ")) b0.push_back(uint8_t(ch));
            WriteAll(fd, Frame(b0));
            // The single prompt must be read here, or it would shift the header read below by one
            // byte.
            EXPECT_EQ(ReadFor(fd, 1, 2000), TBytes{SimPrompt});
        }
        WriteAll(fd, Frame({0xC2}));
        TBytes h = ReadFor(fd, 82, 2000);
        ASSERT_EQ(h.size(), 82u);
        // Both runs are started with Unit=17, so 99 in the second one shows that the saved state
        // wins over --set.
        EXPECT_EQ(h[0], 99) << "run " << run;
        EXPECT_EQ(std::string(h.begin() + 1, h.begin() + 12), "FROM STATE ");
        close(fd);
        close(out);
        // The program must have ended before the file is looked for, and before the next run loads
        // it.
        EXPECT_EQ(Finish(pid, SIGTERM), 0);
        ASSERT_TRUE(std::filesystem::exists(state));
    }
    std::filesystem::remove(state);
}

TEST(SimProgram, HelpAndBadOptions) {
    int out = -1;
    pid_t pid = Spawn({"--help"}, out);
    std::string help;
    // Ends on an empty read, which means end of file or two seconds of silence.
    for (TBytes b; (b = ReadFor(out, 4096, 2000)).size() > 0;) help.append(b.begin(), b.end());
    close(out);
    EXPECT_EQ(Finish(pid, 0), 0);
    for (const char* word : {"--pty", "--tcp", "--packet", "--modem", "--baud", "--faults", "--state",
                             "--scenario", "Model=", "Multiplexed", "Outage"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Exit status 2 is expected for an unknown option, a port above 65535, no arguments, an
    // unknown model and a refused fault.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--pty", "--bogus"},
                                         {"--tcp", "70000"},
                                         {},
                                         {"--pty", "--set", "Model=KB99"},
                                         {"--pty", "--faults", "parity=7"}}) {
        pid = Spawn(bad, out);
        close(out);
        EXPECT_EQ(Finish(pid, 0), 2) << (bad.empty() ? "" : bad.back());
    }
}

}  // namespace

// The server wakes when the last byte of a reply is due, not at the next whole
// millisecond: a program waiting for the reply's end is not kept idle by the
// simulator. Long replies still go out a millisecond's worth at a time.
// (A fault in the wake time shows here; how fast the line runs is measured by
// bench_link and bench_site_visit.)
TEST(SimServer, WakesWhenTheLastByteOfAReplyIsDue) {
    // A reply ending within a millisecond is waited for whole, as with 0.3 ms; one ending in 40 ms
    // wakes the server after 1 ms. Bytes already due mean no wait, and a wait of 5 s is cut to 0.1
    // s.
    struct Case {
        const char* what;
        double nextDue, lastDue, wake;  // seconds after now
    } const cases[] = {
        {"the tail of a reply, 0.3 ms away", 0.0001, 0.0003, 0.0003},
        {"one byte 0.095 ms away", 0.000095, 0.000095, 0.000095},
        {"a long reply streaming", 0.0001, 0.040, 0.001},
        {"bytes already due", 0.0, 0.0002, 0.0},
        {"an idle prompt 50.4 ms away", 0.0504, 0.0504, 0.0504},
        {"nothing for seconds", 5.0, 5.0, 0.1},
    };
    // A clock that is not zero shows that SimWakeTime returns a point in time, not a delay.
    const double now = 12.5;
    for (const Case& c : cases)
        EXPECT_NEAR(SimWakeTime(now, now + c.nextDue, now + c.lastDue) - now, c.wake, 1e-9)
            << c.what;
}
