// The real ports: a serial port on a pseudo-terminal, a TCP socket on 127.0.0.1
// and a dial-up modem on a pseudo-terminal, each with the test playing the far
// end. Also port names and the progress object.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "FakeLogger.h"
#include "support/PtyPeer.h"
#include "logger/link/LoggerHWInterface.h"
#include "logger/link/ModemLoggerPort.h"
#include "logger/link/PortNames.h"
#include "logger/link/SerialLoggerPort.h"
#include "logger/link/TcpLoggerPort.h"

namespace {

// The byte at address i is i * 13 + (i >> 8), cut to 8 bits. 13 is odd, so the 256 bytes of a page
// all differ, and the page number shifts each page by one against the last. Memory[0x1000] is 0x10
// and Memory[0x1100] is 0x11, so data read from a neighbouring page fails the comparison.
void FillMemory(TFakeLogger& fake) {
    for (size_t i = 0; i < fake.Memory.size(); ++i) fake.Memory[i] = uint8_t(i * 13 + (i >> 8));
}

TEST(SerialPort, TalksToALoggerOnAPseudoTerminal) {
    TFakeLogger fake;
    FillMemory(fake);
    std::mutex lock;
    // The callback holds references to fake and lock, so both are declared before the peer: locals
    // are destroyed in reverse order, and the peer goes first.
    TPtyPeer peer([&](TBytes& pending) {
        std::lock_guard<std::mutex> guard(lock);
        return ServeFrames(fake, pending);
    });
    ASSERT_TRUE(peer.Ok());

    TSerialLoggerPort port(peer.SlaveName(), 115200);
    TLoggerHWInterface logger;
    logger.Framing().SetPort(&port);
    logger.Framing().Initialize();
    logger.Framing().GlobalCOMTimeOut = 2;
    TBytes data;
    EXPECT_EQ(logger.ReadMemory(0x1000, 0x1000 + 1024, data), crOK);  // opens the port
    EXPECT_TRUE(port.IsOpen());
    // The stop address is exclusive: 0x1000 up to 0x1400 is 1024 bytes, and the byte at 0x1400 is
    // not part of the answer.
    EXPECT_EQ(data, TBytes(fake.Memory.begin() + 0x1000, fake.Memory.begin() + 0x1400));
    EXPECT_EQ(logger.Restart(), crOK);

    // No modem-control lines on a pseudo-terminal: refused, the port stays usable.
    EXPECT_FALSE(port.SetRTS(true));
    EXPECT_TRUE(port.IsOpen());

    // A second owner is told that the port is held.
    TSerialLoggerPort second(peer.SlaveName(), 115200);
    EXPECT_EQ(second.Open(), poInUse);
    TLoggerHWInterface other;
    other.Framing().SetPort(&second);
    TBytes input;
    // Talk opens the port itself and turns poInUse into crPortAlreadyOpen. The 81 is the reply
    // length of this command, 80 header bytes and one parity byte, though no exchange gets that
    // far here.
    EXPECT_EQ(other.Framing().Talk({0xC2, 0xC2}, input, 81), crPortAlreadyOpen);

    // The far end hanging up is seen as a closed line.
    peer.CloseMaster();
    TBytes rest;
    // The hang-up is noticed while reading, so the loop keeps reading. Five reads of 50 ms bound
    // it, and a hang-up that goes unseen fails the check below instead of blocking the test.
    for (int i = 0; i < 5 && !port.ClosedByPeer(); ++i) port.Read(rest, 50);
    EXPECT_TRUE(port.ClosedByPeer());
}

TEST(SerialPort, MissingDeviceFailsToOpen) {
    TSerialLoggerPort port("/dev/does-not-exist-7", 9600);
    EXPECT_EQ(port.Open(), poFailed);
    EXPECT_FALSE(port.LastError().empty());
    TLoggerHWInterface logger;
    logger.Framing().SetPort(&port);
    TBytes input;
    // A port that cannot be opened at all ends the talk with crUnknown, unlike a port held by
    // another owner, which gives crPortAlreadyOpen.
    EXPECT_EQ(logger.Framing().Talk({0xC2, 0xC2}, input, 81), crUnknown);
}

// A one-connection TCP server on 127.0.0.1 that serves the fake logger and closes
// the connection after `frames` frames.
class TTcpPeer {
public:
    // The socket listens before the thread starts, so a client may connect as soon as the
    // constructor returns. The thread keeps a reference to the fake logger, which must therefore
    // outlive this object. With frames = 0 an accepted connection is closed at once.
    TTcpPeer(TFakeLogger& fake, int frames) {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves sin_port at 0, which lets the system pick a free port.
        // getsockname below reads back the number it chose.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(FListen, 1);
        socklen_t size = sizeof address;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &size);
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this, &fake, frames] {
            const int client = ::accept(FListen, nullptr, nullptr);
            if (client < 0) return;
            // TCP keeps no frame boundaries: one recv may bring part of a frame or several frames.
            // The buffer therefore lives across the rounds of the loop.
            TBytes pending;
            int served = 0;
            while (served < frames) {
                uint8_t buffer[4096];
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                pending.insert(pending.end(), buffer, buffer + n);
                // Respond records a frame only once it is complete, so the growth of Frames is the
                // number served in this round. A partial frame adds 0 and the loop waits for more
                // bytes.
                const size_t before = fake.Frames.size();
                const TBytes answer = ServeFrames(fake, pending);
                served += int(fake.Frames.size() - before);
                ::send(client, answer.data(), answer.size(), 0);
            }
            ::close(client);
        });
    }
    // The order matters. On Linux, shutting down the listening socket wakes a thread still blocked
    // in accept, which then returns a negative value and ends the thread. Without that, the join
    // would wait forever when no client ever connected.
    ~TTcpPeer() {
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        if (FThread.joinable()) FThread.join();
    }
    int Port() const { return FPort; }

private:
    int FListen = -1;
    int FPort = 0;
    std::thread FThread;
};

TEST(TcpPort, TalksToALoggerBehindASocket) {
    TFakeLogger fake;
    FillMemory(fake);
    // 77 differs from 42, the prompt character, which makes ReadPrimaryHeader read a header twice;
    // an extra frame would upset the count of three below.
    fake.Header[0] = 77;
    // The header read and the memory read together must take exactly three frames. With fewer the
    // server would keep the connection open and the closing checks would fail; with more, a
    // command would go unanswered.
    TTcpPeer peer(fake, 3);
    // The port is made and used on a worker thread, as the program does.
    std::thread worker([&] {
        TTcpLoggerPort port("127.0.0.1", peer.Port(), 9600);
        bool disconnected = false;
        port.OnDisconnect = [&] { disconnected = true; };
        TLoggerHWInterface logger;
        logger.Framing().SetPort(&port);
        logger.Framing().Initialize();
        logger.Framing().GlobalCOMTimeOut = 2;
        TLoggerHeader header{};
        EXPECT_EQ(logger.OrmReadLoggerHeader(header), crOK);
        EXPECT_EQ(header[0], 77);
        TBytes data;
        EXPECT_EQ(logger.ReadMemBlock(0x2000, 0x2040, data), crOK);
        EXPECT_EQ(data, TBytes(fake.Memory.begin() + 0x2000, fake.Memory.begin() + 0x2040));

        // The server closes after three frames.
        TBytes rest;
        // Up to 100 reads of 20 ms give the server's close about two seconds to arrive.
        for (int i = 0; i < 100 && !port.ClosedByPeer(); ++i) port.Read(rest, 20);
        EXPECT_TRUE(port.ClosedByPeer());
        EXPECT_TRUE(disconnected);
        EXPECT_FALSE(port.IsOpen());
    });
    // The worker uses peer and fake by reference, so it has to end before they leave scope.
    worker.join();
}

// A short-lived server supplies a port number that was free a moment ago. Once its destructor has
// closed the listener nothing accepts there, so the connection fails. Port number 0 has to fail as
// well.
TEST(TcpPort, RefusedConnectionFails) {
    int port;
    {
        TFakeLogger fake;
        TTcpPeer closed(fake, 0);
        port = closed.Port();
    }
    TTcpLoggerPort socketPort("127.0.0.1", port);
    socketPort.ConnectTimeOutMs = 2000;
    EXPECT_EQ(socketPort.Open(), poFailed);
    EXPECT_EQ(TTcpLoggerPort("127.0.0.1", 0).Open(), poFailed);
}

// A Hayes modem on a pseudo-terminal: answers AT commands, dials (first BUSY,
// then CONNECT), passes data to the fake logger and hangs up on +++ and ATH.
// Serve runs on the peer's thread; the test reads and sets the counters under
// the same lock.
struct TModemPeer {
    TFakeLogger fake;
    // False means that input is read as command lines ending in a carriage return; true means that
    // it goes to the fake logger as frames.
    bool dataMode = false;
    int dials = 0;
    // Compared with the running total in dials, which is never reset. After two dials, a value of
    // 100 makes the third and fourth busy too.
    int busyDials = 1;
    std::vector<std::string> commands;
    std::mutex lock;

    int Dials() {
        std::lock_guard<std::mutex> guard(lock);
        return dials;
    }
    // Returns a copy made under the lock, because the peer's thread may append to the list while
    // the test looks at its own.
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> guard(lock);
        return commands;
    }
    void SetBusyDials(int n) {
        std::lock_guard<std::mutex> guard(lock);
        busyDials = n;
    }

    // Consumes what it can from pending and returns the answer. Incomplete input, such as a
    // command line without its carriage return, stays in pending for the next call. The loop is
    // there because one chunk may hold several command lines, or a command followed by data for
    // the other mode.
    TBytes Serve(TBytes& pending) {
        std::lock_guard<std::mutex> guard(lock);
        auto text = [](const std::string& s) { return TBytes(s.begin(), s.end()); };
        TBytes out;
        while (!pending.empty()) {
            if (dataMode) {
                // Only the first byte is tested. The commands that FrameLength lists start at
                // 0xC0, so a plus sign is none of them. Fewer than three bytes wait for the rest
                // of the escape.
                if (pending[0] == '+') {
                    if (pending.size() < 3) break;
                    pending.erase(pending.begin(), pending.begin() + 3);
                    dataMode = false;
                    const TBytes ok = text("\r\nOK\r\n");
                    out.insert(out.end(), ok.begin(), ok.end());
                    continue;
                }
                const TBytes answer = ServeFrames(fake, pending);
                out.insert(out.end(), answer.begin(), answer.end());
                // What is left may be a partial frame that cannot shrink without new input, so
                // going round again would spin with the lock held.
                break;
            }
            auto end = std::find(pending.begin(), pending.end(), '\r');
            if (end == pending.end()) break;
            const std::string line(pending.begin(), end);
            pending.erase(pending.begin(), end + 1);
            commands.push_back(line);
            std::string reply = "OK";
            if (line.rfind("ATDT", 0) == 0) {
                // The dial is counted before the comparison. With busyDials = 1, the first dial
                // gives 1 <= 1 and BUSY, the second 2 <= 1 is false and CONNECT 9600.
                reply = ++dials <= busyDials ? "BUSY" : "CONNECT 9600";
                dataMode = reply != "BUSY";
            }
            // The closing line end is needed: the dialling side counts a reply only once its line
            // has ended.
            const TBytes r = text("\r\n" + reply + "\r\n");
            out.insert(out.end(), r.begin(), r.end());
        }
        return out;
    }
};

TEST(ModemPort, DialsRetriesTalksAndHangsUp) {
    TModemPeer modem;
    TPtyPeer peer([&](TBytes& pending) { return modem.Serve(pending); });
    ASSERT_TRUE(peer.Ok());
    auto line = std::make_unique<TSerialLoggerPort>(peer.SlaveName(), 9600);
    TModemLoggerPort port(std::move(line));
    port.PhoneNumber = "5551234";
    // Two attempts just suffice: the peer answers the first with BUSY and the second with CONNECT.
    port.MaxDialAttempts = 2;
    port.DialRetryWaitSeconds = 0;
    port.ConnectTimeOutSeconds = 5;
    port.EscapeGuardMs = 50;
    std::vector<std::string> events;
    port.OnConnected = [&] { events.push_back("connected"); };
    port.OnFailed = [&](const std::string& why) { events.push_back("failed " + why); };

    TLoggerHWInterface logger;
    logger.Framing().SetPort(&port);
    logger.Framing().Initialize();
    logger.Framing().GlobalCOMTimeOut = 2;
    // Set before the first talk, while the peer's thread has no frame to answer.
    modem.fake.Header[0] = 9;
    TKB16PrimaryHeader header;
    EXPECT_EQ(logger.ReadPrimaryHeader(header), crOK);  // the talk dials
    EXPECT_EQ(header.LoggerNum, 9);
    EXPECT_EQ(port.CallState(), mcsConnected);
    // The BUSY of the first attempt raises no failure event, because a later attempt succeeded.
    EXPECT_EQ(events, std::vector<std::string>{"connected"});
    EXPECT_EQ(modem.Dials(), 2);

    port.HangUp();
    EXPECT_EQ(port.CallState(), mcsIdle);
    EXPECT_FALSE(port.IsOpen());
    const std::vector<std::string> commands = modem.Commands();
    // An assertion rather than an expectation, since back() on an empty vector is undefined.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands.back(), "ATH");
    // Counted instead of comparing the whole list, so other commands may stand beside the two
    // dials.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "ATDT5551234"), 2);

    // Every attempt busy: the dial fails and says why.
    modem.SetBusyDials(100);
    events.clear();
    EXPECT_FALSE(port.Dial("5551234"));
    EXPECT_EQ(port.CallState(), mcsFailed);
    // Both attempts are busy, yet OnFailed is called once for the whole dial, with the modem's
    // last reply as the reason.
    EXPECT_EQ(events, std::vector<std::string>{"failed BUSY"});
}

// Without an entry in the ini text, COM1 to COM32 map to ttyS from 0, COM33 to COM64 to ttyUSB
// from 0, and COM65 to COM96 to ttyACM from 0; COM64 gives 64 - 33 = 31. Entries win over this
// rule and can name ports beyond it, such as COM200. Case and surrounding blanks do not matter,
// full device paths pass unchanged, and other names give an empty path.
TEST(PortNames, ComNamesMapToDevices) {
    const std::string ini = "[Ports]\r\nCOM3=/dev/ttyUSB7\r\nCOM200=/dev/ttyX\r\n";
    struct Case {
        const char* name;
        const char* device;
    };
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"},      {"com32", "/dev/ttyS31"},   {"COM33", "/dev/ttyUSB0"},
        {"COM64", "/dev/ttyUSB31"},  {"COM65", "/dev/ttyACM0"},  {"COM96", "/dev/ttyACM31"},
        {"COM97", ""},               {"COM0", ""},               {"COM", ""},
        {"COM3", "/dev/ttyUSB7"},    {"COM200", "/dev/ttyX"},    {"/dev/pts/4", "/dev/pts/4"},
        {" COM5 ", "/dev/ttyS4"},    {"COMX", ""},               {"ttyS0", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PortDevicePath(c.name, ini), c.device) << c.name;
    EXPECT_EQ(PortDevicePath("COM3", ""), "/dev/ttyS2");
    // The reverse lookup puts the entries first as well: by number alone ttyUSB7 would be COM40.
    EXPECT_EQ(DeviceComName("/dev/ttyUSB7", ini), "COM3");
    EXPECT_EQ(DeviceComName("/dev/ttyS2", ini), "");  // COM3 goes elsewhere now
    EXPECT_EQ(DeviceComName("/dev/ttyACM1", ini), "COM66");
    EXPECT_EQ(DeviceComName("/dev/pts/3", ini), "");
}

TEST(PortNames, PortsIniInTheProgramFolder) {
    const std::string folder = ::testing::TempDir() + "orvane-link-home";
    std::filesystem::create_directories(folder);
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the lookups below read it.
    std::ofstream(folder + "/ports.ini") << "[Ports]\nCOM7=/dev/ttyUSB3\n";
    const char* saved = std::getenv("ORVANE_HOME");
    // Copied because the pointer from getenv may no longer be valid after setenv.
    const std::string savedValue = saved ? saved : "";
    ::setenv("ORVANE_HOME", folder.c_str(), 1);
    EXPECT_EQ(LinkProgramFolder(), folder + "/");
    EXPECT_EQ(PortDevicePath("COM7"), "/dev/ttyUSB3");
    // COM8 has no entry in the file, so the numbering rule applies: 8 - 1 = 7.
    EXPECT_EQ(PortDevicePath("COM8"), "/dev/ttyS7");
    if (saved)
        ::setenv("ORVANE_HOME", savedValue.c_str(), 1);
    else
        ::unsetenv("ORVANE_HOME");
    EnumeratePorts();  // must not fail on a machine without serial ports
}

// ports.ini sits in the same program folder as projects.ini: ORVANE_HOME, else
// the user's data folder (XDG_DATA_HOME, else ~/.local/share) + "Orvane".
TEST(PortNames, PortsIniFollowsTheUsersDataFolder) {
    // Puts a variable back when the scope ends, also when a filesystem call throws. Had keeps an
    // unset variable apart from an empty one, so that an unset one is removed again.
    struct SavedVariable {
        const char* Name;
        bool Had;
        std::string Value;
        explicit SavedVariable(const char* name) : Name(name) {
            const char* v = std::getenv(name);
            Had = v != nullptr;
            Value = v ? v : "";
        }
        ~SavedVariable() {
            if (Had)
                ::setenv(Name, Value.c_str(), 1);
            else
                ::unsetenv(Name);
        }
    };
    // Saved before the first change below; otherwise the test's own values would be restored.
    const SavedVariable home("ORVANE_HOME"), data("XDG_DATA_HOME"), user("HOME");
    const std::string root = ::testing::TempDir() + "orvane-link-data";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/xdg/Orvane");
    std::filesystem::create_directories(root + "/home/.local/share/Orvane");
    // The two files give COM7 different devices, so the device returned shows which folder was
    // read.
    std::ofstream(root + "/xdg/Orvane/ports.ini") << "[Ports]\nCOM7=/dev/ttyUSB3\n";
    std::ofstream(root + "/home/.local/share/Orvane/ports.ini") << "[Ports]\nCOM7=/dev/ttyACM4\n";
    ::unsetenv("ORVANE_HOME");
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
    EXPECT_EQ(LinkProgramFolder(), root + "/xdg/Orvane/");
    EXPECT_EQ(PortDevicePath("COM7"), "/dev/ttyUSB3");
    ::setenv("XDG_DATA_HOME", "", 1);  // empty counts as unset
    EXPECT_EQ(LinkProgramFolder(), root + "/home/.local/share/Orvane/");
    EXPECT_EQ(PortDevicePath("COM7"), "/dev/ttyACM4");
    std::filesystem::remove_all(root);
}

TEST(CommunicationProgress, SpanCaptionAndCancel) {
    TCommunicationProgress progress;
    std::vector<TProgressState> states;
    // The checks on states.back() rely on each setter calling OnChange before it returns; on an
    // empty list back() would be undefined.
    progress.OnChange = [&](const TProgressState& s) { states.push_back(s); };
    progress.SetActionDescription("Reading notepad");
    EXPECT_EQ(states.back().Caption, "Reading notepad");
    progress.SetActionDetails("block 3");
    EXPECT_EQ(states.back().Caption, "Reading notepad - block 3");
    // The span maps 0 to 100 percent onto 20 to 60, so 50 percent gives 20 + 40 * 0.5 = 40.
    progress.SetSpan(20, 60);
    progress.SetProgressAsPercent(50);
    EXPECT_EQ(progress.Progress(), 40);
    progress.SetProgressAsPercent(100);
    EXPECT_EQ(progress.Progress(), 60);
    progress.SetSpan(0, 5);
    progress.SetProgressAsPercent(50);  // 2.5 rounds to even
    EXPECT_EQ(progress.Progress(), 2);

    // No operation running: nothing to cancel.
    EXPECT_FALSE(progress.Cancel());
    EXPECT_FALSE(progress.CommunicationCancelled());
    {
        TCommunicationOperation operation(progress);
        const std::stop_token token = progress.StopToken();
        progress.SetCommunicationCanBeCancelled(false);
        EXPECT_FALSE(progress.Cancel());
        EXPECT_FALSE(progress.CommunicationCancelled());
        // The refused Cancel stops nothing in the running operation, but it still marks a series
        // of downloads as cancelled.
        EXPECT_TRUE(progress.MultipleDownloadsCanceled());
        progress.SetCommunicationCanBeCancelled(true);
        {
            // A nested operation joins the outer one.
            TCommunicationOperation inner(progress);
            bool accepted = false;
            // Cancel is called from another thread. The immediate join makes its result visible
            // here before accepted is read.
            std::thread([&] { accepted = progress.Cancel(); }).join();
            EXPECT_TRUE(accepted);
        }
        // The end of the nested operation leaves the cancellation in place; it is cleared when the
        // outer one ends.
        EXPECT_TRUE(progress.CommunicationCancelled());
        EXPECT_TRUE(token.stop_requested());
    }
    EXPECT_FALSE(progress.OperationRunning());
    EXPECT_FALSE(progress.CommunicationCancelled());
    // A stop request cannot be withdrawn from a stop state, so the next operation needs a fresh
    // one. The token taken earlier belongs to the old state.
    TCommunicationOperation next(progress);
    EXPECT_FALSE(progress.CommunicationCancelled());
    EXPECT_FALSE(progress.StopToken().stop_requested());
}

}  // namespace
