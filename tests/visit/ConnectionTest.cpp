// Connections chosen by the address-bar text: the reading of the text, and real
// links to the simulator over a pseudo-terminal, a TCP socket and a packet gateway
// on 127.0.0.1, with the opening delay, its cancel, hang-up and a far end that
// goes away.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "VisitTestSupport.h"
#include "interaction/ApplicationState.h"
#include "logger/link/SerialLoggerPort.h"
#include "logger/link/TcpLoggerPort.h"
#include "visit/LoggerConnection.h"
#include "projects/ProjectUnit.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/FileUtils.h"

namespace {

// Checks how address-bar text becomes a link and what happens to that link until it is closed. The
// first two tests only parse text; the others set an address on a TLoggerConnection, connect, and
// usually read a logger header or close the link again. Settings come from the fixture's project,
// and the logger's framing is expected to point at the port of the current link and to return to
// the direct port afterwards. Poll drives the keep-alive and notices a far end that has closed.
// Delays are interrupted from second threads, so those tests join the thread before the objects it
// uses go away.
TEST(AddressBarTest, KindGenerationAndPort) {
    struct TCase {
        const char* text;
        bool packets;
        // The packets flag and the selector are defaults for what the text leaves open. A bare
        // address becomes a packet link when the flag is true, but an R or P in front decides the
        // kind whatever the flag says, and G1 or G2 likewise overrides the selector.
        int selector;
        const char* site;
        const char* number;
        int kind;
        int generation;
        const char* directPort;
    };
    // The number keeps its prefix letters and loses only the blanks around it, as " 5551234 "
    // shows. Empty text is a direct link of generation 2 even though the selector says generation
    // 1.
    const TCase cases[] = {
        {"COM4", true, lgGen1, "", "COM4", atDirect, lgGen1, "COM4"},
        {"COM4", true, lgGen2, "", "COM4", atDirect, lgGen2, "COM4"},
        {"North well|G2COM4", true, lgGen1, "North well", "G2COM4", atDirect, lgGen2, ""},
        {"Dam|192.168.0.7:4001", false, lgGen2, "Dam", "192.168.0.7:4001", atSocket, lgGen2, ""},
        {"Dam|192.168.0.7", true, lgGen1, "Dam", "192.168.0.7", atPacket, lgGen1, ""},
        {"Dam|P10.1.1.5", false, lgGen1, "Dam", "P10.1.1.5", atPacket, lgGen1, ""},
        {"Dam|G1R10.1.1.5", true, lgGen2, "Dam", "G1R10.1.1.5", atSocket, lgGen1, ""},
        {"Weir| 5551234 ", true, lgGen1, "Weir", "5551234", atPhoneNumber, lgGen1, ""},
        {"5551234", true, lgGen1, "", "5551234", atPhoneNumber, lgGen1, ""},
        {"/dev/pts/7", true, lgGen1, "", "/dev/pts/7", atDirect, lgGen1, "/dev/pts/7"},
        {"Site|G2/dev/pts/7", true, lgGen1, "Site", "G2/dev/pts/7", atDirect, lgGen2, "/dev/pts/7"},
        {"Site|COM5", true, lgGen1, "Site", "COM5", atDirect, lgGen1, ""},
        {"", true, lgGen1, "", "", atDirect, lgGen2, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TAddressBarChoice choice = ReadAddressBar(c.text, c.packets, c.selector);
        EXPECT_EQ(choice.SiteName, c.site);
        EXPECT_EQ(choice.SiteNumber, c.number);
        EXPECT_EQ(choice.Kind, c.kind);
        EXPECT_EQ(choice.Generation, c.generation);
        // A COM name gives a direct port only when it stands alone: "COM4" does, "Site|COM5" does
        // not. A device path gives one also behind a site name and G2.
        EXPECT_EQ(choice.DirectPort, c.directPort);
    }
}

TEST(AddressBarTest, SocketHostAndPort) {
    struct TCase {
        const char* number;
        // The letter is the kind of link the caller wants. An address marked with the other letter
        // is refused, while one without a letter passes as a socket.
        char letter;
        bool ok;
        const char* host;
        int port;
    };
    // A missing port becomes the default 2300 passed in the call below. The G prefix is skipped in
    // either case of letter, and a port must be a number that fits 16 bits, so 70000 is refused.
    const TCase cases[] = {
        {"192.168.0.7:4001", 'R', true, "192.168.0.7", 4001},
        {"R10.1.1.5", 'R', true, "10.1.1.5", 2300},
        {"G1R10.1.1.5:7000", 'R', true, "10.1.1.5", 7000},
        {"P10.1.1.5", 'P', true, "10.1.1.5", 2300},
        {"g2P10.1.1.5", 'P', true, "10.1.1.5", 2300},
        {"P10.1.1.5", 'R', false, "", 0},      // a packet address is no socket
        {"G1R10.1.1.5", 'P', false, "", 0},
        {"R10.1.1.5:port", 'R', false, "", 0},  // not a port number
        {"R10.1.1.5:70000", 'R', false, "", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.number);
        std::string host;
        int port = 0;
        ASSERT_EQ(SocketHostAndPort(c.number, c.letter, 2300, host, port), c.ok);
        // Host and port are compared only for accepted addresses.
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
}

// ---- real links ---------------------------------------------------------------------------

// The simulator on a pseudo-terminal, a socket port and a packet port.
class TServedSimulator : public TSimServerThread {
public:
    // The base class is built first, so Scenario has to be static: it runs before this object's
    // own part exists.
    TServedSimulator() : TSimServerThread(Scenario(), SimOnEveryLink()) {}

private:
    // A fixed clock and a single day keep the simulated logger's starting state independent of the
    // real time.
    static TSimScenario Scenario() {
        TSimScenario sc;
        SimParseTime("2024-03-10 12:00:00", sc.Clock);
        sc.Days = 1;
        return sc;
    }
};

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        // The connection reaches the project through this pointer, so a test may change
        // project.ComSettings at any time before it connects.
        state.CurrentProject = &project;
        // Short timeouts keep an unanswered read from holding up the tests. The modem settings are
        // not in this list; the modem test sets its own timeout.
        for (TCommunicationSettings* s :
             std::initializer_list<TCommunicationSettings*>{&project.ComSettings.Socket, &project.ComSettings.Gen2Socket,
                                                            &project.ComSettings.Packet, &project.ComSettings.Gen2Packet,
                                                            &project.ComSettings.Direct, &project.ComSettings.Gen2Direct})
            s->TimeOut = 1;
        // Without delays a link opens and hangs up at once. Tests about the delays put their own
        // values back in before connecting.
        for (auto* s : {&project.ComSettings.Socket, &project.ComSettings.Gen2Socket}) {
            s->OpenConnectionDelay = 0;
            s->CloseConnectionDelay = 0;
        }
        for (auto* s : {&project.ComSettings.Packet, &project.ComSettings.Gen2Packet}) {
            s->OpenConnectionDelay = 0;
            s->CloseConnectionDelay = 0;
        }
        connection.ComErrorHandler = [this](const std::string& t) { comErrors.push_back(t); };
    }
    // A full request and answer through the current link, which proves more than an open port
    // does.
    bool HeaderReads() {
        TLoggerHeader header{};
        return logger.OrmReadLoggerHeader(header) == crOK;
    }

    TVestrelProject project;
    TApplicationState state;
    TRecordingSink sink;
    TRecordingView view;
    TLoggerHWInterface logger;
    // Declared after the logger, state, sink and view it is given, so it is destroyed before them.
    // The error list follows it, but is written only when the handler is called.
    TLoggerConnection connection{logger, state, sink, &view};
    std::vector<std::string> comErrors;
};

TEST_F(ConnectionTest, DirectLinkOnADevicePath) {
    TServedSimulator sim;
    // The same device path must work alone and behind a site name with a generation.
    for (const std::string prefix : {"", "Site|G1"}) {
        SCOPED_TRACE(prefix);
        connection.SetAddressText(prefix + sim.Server().PtyPath());
        ASSERT_TRUE(connection.ConnectIfNeeded());
        EXPECT_EQ(connection.DirectPortName(), sim.Server().PtyPath());
        // Framing must use the connection's own direct port object, since that is the one closed
        // and checked below.
        EXPECT_EQ(logger.Framing().Port(), &connection.DirectPort());
        EXPECT_FALSE(view.AddressBarEnabled);
        EXPECT_TRUE(HeaderReads());
        connection.DisconnectIfNeeded();
        EXPECT_TRUE(view.AddressBarEnabled);
        EXPECT_FALSE(connection.DirectPort().IsOpen());
    }
    EXPECT_TRUE(comErrors.empty());
}

TEST_F(ConnectionTest, SocketAndPacketLinksToTheSimulator) {
    TServedSimulator sim;
    struct TCase {
        std::string address;
        TLinkKind kind;
        bool packets;
    };
    // The port numbers are asked from the running simulator, so the addresses can be built only
    // after it has started.
    const TCase cases[] = {
        {"Dam|R127.0.0.1:" + std::to_string(sim.Server().TcpPort()), lkSocket, false},
        {"Dam|G1R127.0.0.1:" + std::to_string(sim.Server().TcpPort()), lkSocket, false},
        {"Dam|P127.0.0.1:" + std::to_string(sim.Server().PacketPort()), lkPacket, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.address);
        connection.SetAddressText(c.address);
        ASSERT_TRUE(connection.ConnectIfNeeded());
        EXPECT_EQ(connection.LinkKind(), c.kind);
        EXPECT_EQ(logger.Framing().UsePackets, c.packets);
        // Socket and packet links share the TCP port object; what sets them apart for the framing
        // is UsePackets.
        EXPECT_EQ(logger.Framing().Port(), connection.TcpPort());
        EXPECT_EQ(view.Caption, "Orvane - Dam");
        EXPECT_TRUE(view.Indicator);
        EXPECT_TRUE(state.RemoteConnectionActive);
        EXPECT_TRUE(HeaderReads());

        connection.DisconnectIfNeeded();
        EXPECT_EQ(connection.LinkKind(), lkDirect);
        EXPECT_FALSE(view.Indicator);
        // The packet flag must go with the link, or later traffic on the direct port would still
        // be wrapped in packets.
        EXPECT_FALSE(logger.Framing().UsePackets);
        EXPECT_EQ(logger.Framing().Port(), &connection.DirectPort());
        EXPECT_FALSE(state.RemoteConnectionActive);
    }
    EXPECT_TRUE(sink.Errors.empty());
}

TEST_F(ConnectionTest, UserConnectionIsKeptAcrossOperations) {
    TServedSimulator sim;
    connection.SetAddressText("Dam|R127.0.0.1:" + std::to_string(sim.Server().TcpPort()));
    ASSERT_TRUE(connection.ConnectIfNeeded());
    // From here on the link belongs to the user: DisconnectIfNeeded, which ends a single
    // operation, leaves it open. HangUp closes it regardless and clears the mark.
    connection.SetUserConnected(true);
    connection.DisconnectIfNeeded();
    EXPECT_EQ(connection.LinkKind(), lkSocket);
    ASSERT_TRUE(connection.ConnectIfNeeded());  // already connected: nothing reopened
    EXPECT_TRUE(HeaderReads());
    EXPECT_TRUE(connection.HangUp());
    EXPECT_EQ(connection.LinkKind(), lkDirect);
    EXPECT_FALSE(connection.UserConnected());
}

TEST_F(ConnectionTest, KeepAliveRefreshesTheReadingsEachPeriod) {
    TServedSimulator sim;
    project.ComSettings.Socket.KeepConnectionActive = true;
    project.ComSettings.Socket.KeepConnectionActivePeriod = 1;
    project.ComSettings.Socket.MaximumLatency = 0;
    // The address has no G prefix, so the selected generation decides that the Socket settings
    // changed above apply and not those of Gen2Socket.
    connection.SetSelectedGeneration(lgGen1);
    connection.SetAddressText("Dam|R127.0.0.1:" + std::to_string(sim.Server().TcpPort()));
    ASSERT_TRUE(connection.ConnectIfNeeded());
    // Each send, and whether the receive stream held anything just then.
    struct TSends : TLinkObserver {
        // Notes one entry for each send, 1 if received data was still waiting and 0 if not. The
        // test itself asks only whether anything was sent.
        TLoggerFraming& framing;
        std::vector<uint8_t> sent;
        explicit TSends(TLoggerFraming& f) : framing(f) {}
        void OnLineActivity(bool sending, size_t) override {
            if (sending) sent.push_back(framing.DataStream().empty() ? 0 : 1);
        }
    } sends(logger.Framing());
    std::vector<uint8_t>& sent = sends.sent;
    // Attached after connecting, so that traffic from opening the link is not counted as
    // keep-alive.
    logger.Framing().SetObserver(&sends);
    connection.Poll();
    EXPECT_TRUE(sent.empty());  // the period has not passed
    // Slightly longer than the period of 1, so the next Poll finds it expired.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    connection.Poll();
    EXPECT_FALSE(sent.empty());
    // Hang-up stops it.
    connection.DisconnectIfNeeded();
    // Forgets the sends made before and during the hang-up; what remains is whether a further
    // period still triggers one.
    sent.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    connection.Poll();
    EXPECT_TRUE(sent.empty());
    // The observer is a local object and the logger belongs to the fixture, so it must be detached
    // before the test returns.
    logger.Framing().SetObserver(nullptr);
}

TEST_F(ConnectionTest, OpeningDelayCanBeCancelled) {
    // The operation must be open before the cancel arrives, because the cancelled state is checked
    // below while it is still running.
    TCommunicationOperation operation(logger.CommunicationProgress());
    TBareTcpServer server;
    project.ComSettings.Socket.OpenConnectionDelay = 30;
    connection.SetSelectedGeneration(lgGen1);
    const std::string address = "Dam|R127.0.0.1:" + std::to_string(server.Port());
    connection.SetAddressText(address);
    // Waiting for the server to accept, and a little longer, makes the cancel fall into the
    // opening delay and not into the connection attempt itself.
    std::thread canceller([&] {
        while (!server.Accepted()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        logger.CommunicationProgress().Cancel();
    });
    // EXPECT and not ASSERT: returning here would destroy a thread that has not been joined, which
    // ends the whole program.
    EXPECT_FALSE(connection.ConnectIfNeeded());
    canceller.join();
    // A cancel gives the address as typed and no reason after it, unlike a refused socket, whose
    // message goes on with the system's text.
    EXPECT_EQ(comErrors, std::vector<std::string>{"Could not open " + address + "."});
    EXPECT_EQ(connection.LinkKind(), lkDirect);
    EXPECT_EQ(logger.Framing().Port(), &connection.DirectPort());
    EXPECT_TRUE(logger.CommunicationCancelled());  // until the operation ends
    EXPECT_TRUE(view.AddressBarEnabled);
}

TEST_F(ConnectionTest, OpeningDelayRunsItsCourse) {
    TBareTcpServer server;
    // Set on the Gen2Socket settings because G2 in the address selects them; the prefix is also
    // expected to reach the view and the framing.
    project.ComSettings.Gen2Socket.OpenConnectionDelay = 1;
    connection.SetAddressText("Dam|G2R127.0.0.1:" + std::to_string(server.Port()));
    ASSERT_TRUE(connection.ConnectIfNeeded());
    EXPECT_EQ(view.Generation, lgGen2);
    EXPECT_EQ(logger.Framing().Generation, lgGen2);
    EXPECT_EQ(connection.LinkKind(), lkSocket);
}

TEST_F(ConnectionTest, FarEndClosingIsReportedUnlessMeant) {
    {
        TBareTcpServer server;
        connection.SetAddressText("Dam|R127.0.0.1:" + std::to_string(server.Port()));
        ASSERT_TRUE(connection.ConnectIfNeeded());
        while (!server.Accepted()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.CloseClient();
        // Closing is noticed in Poll, so the loop polls for up to 100 times 20 ms, about two
        // seconds, and stops as soon as the link is back to direct.
        for (int i = 0; i < 100 && connection.LinkKind() != lkDirect; ++i) {
            connection.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(connection.LinkKind(), lkDirect);
        EXPECT_EQ(sink.Errors, std::vector<std::string>{"The datalogger disconnected unexpectedly."});
        EXPECT_EQ(logger.Framing().Port(), &connection.DirectPort());
        EXPECT_FALSE(state.RemoteConnectionActive);
    }
    // The error expected above must not count against the second half, where a close that was
    // asked for has to stay silent.
    sink.Errors.clear();
    {
        // The closing delay ends early when the far end hangs up.
        TBareTcpServer server;
        project.ComSettings.Socket.CloseConnectionDelay = 30;
        connection.SetAddressText("Dam|R127.0.0.1:" + std::to_string(server.Port()));
        ASSERT_TRUE(connection.ConnectIfNeeded());
        while (!server.Accepted()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The far end closes about 100 ms into the closing delay, while HangUp is still waiting in
        // the main thread.
        std::thread closer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            server.CloseClient();
        });
        EXPECT_TRUE(connection.HangUp());
        closer.join();
        // One more Poll gives a late notice of the close the chance to appear. It must not be
        // reported, because MeantToDisconnect is set.
        connection.Poll();
        EXPECT_TRUE(connection.MeantToDisconnect());
        EXPECT_TRUE(sink.Errors.empty());
    }
}

TEST_F(ConnectionTest, CancelledClosingDelayKeepsTheLink) {
    TBareTcpServer server;
    project.ComSettings.Socket.CloseConnectionDelay = 30;
    connection.SetAddressText("Dam|R127.0.0.1:" + std::to_string(server.Port()));
    ASSERT_TRUE(connection.ConnectIfNeeded());
    {
        // The scope keeps the cancelled operation alive for both hang-ups: the first is
        // interrupted by the cancel, the second runs with the cancel already in force.
        TCommunicationOperation operation(logger.CommunicationProgress());
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            logger.CommunicationProgress().Cancel();
        });
        // A cancelled hang-up is taken back completely: the link stays open and is no longer
        // marked as meant to end, so a later loss of it would count as unexpected.
        EXPECT_FALSE(connection.HangUp());
        canceller.join();
        EXPECT_EQ(connection.LinkKind(), lkSocket);
        EXPECT_FALSE(connection.MeantToDisconnect());
        EXPECT_TRUE(connection.TcpPort()->IsOpen());

        // Hanging up later in the cancelled operation closes the link at once.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(connection.HangUp());
        // The limit of 5 seconds lies far below the delay of 30, so passing it means that the
        // second hang-up skipped the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(connection.LinkKind(), lkDirect);
        EXPECT_TRUE(connection.MeantToDisconnect());
    }
}

TEST_F(ConnectionTest, ModemWithoutDevicesAndRefusedSockets) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "no-modems";
    std::filesystem::create_directories(folder);
    // The folder is created without a modems.ini, so the search for a device finds none and
    // dialling never starts.
    connection.ProgramFolder = folder.string();
    connection.SetAddressText("Weir|5551234");
    EXPECT_FALSE(connection.ConnectIfNeeded());
    // One message that carries the reason, in modem words.
    EXPECT_TRUE(sink.Errors.empty());
    EXPECT_EQ(comErrors, std::vector<std::string>{
                             "Could not open Weir|5551234. No modems were found on this system.  Please "
                             "ensure that your modem is listed in modems.ini in the program folder and "
                             "selected in your project options and then try again."});
    comErrors.clear();

    // Nobody listens on this port.
    int freePort;
    {
        TBareTcpServer server;
        // The server picks a port and gives it up at the end of this scope, which leaves a number
        // that was valid a moment ago and now refuses connections.
        freePort = server.Port();
    }
    connection.SetAddressText("Dam|R127.0.0.1:" + std::to_string(freePort));
    EXPECT_FALSE(connection.ConnectIfNeeded());
    EXPECT_EQ(logger.Framing().Port(), &connection.DirectPort());
    EXPECT_EQ(connection.LinkKind(), lkDirect);
    EXPECT_EQ(comErrors, std::vector<std::string>{"Could not open Dam|R127.0.0.1:" + std::to_string(freePort) +
                                                  ". Connection refused"});
}

TEST_F(ConnectionTest, ModemLinkDialsTheSiteNumber) {
    // Built from its parts instead of TServedSimulator, because this server needs the modem
    // options below.
    TSimLogger simLogger([] {
        TSimScenario sc;
        SimParseTime("2024-03-10 12:00:00", sc.Clock);
        sc.Days = 1;
        return sc;
    }());
    TSimServerOptions o;
    o.Modem = true;
    o.ModemOptions.ConnectDelayMs = 50;
    o.ModemOptions.GuardMs = 200;
    TSimServer server(simLogger, o);
    // Opened before the thread starts, so that the modem's path exists when modems.ini is written
    // from it.
    server.Open();
    std::thread serving([&] { server.Run(); });

    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "sim-modem";
    std::filesystem::create_directories(folder);
    // The device is found through this file, which names the simulated modem's path as its port.
    WriteFileAtomic(folder / "modems.ini", "[Sim Modem]\r\nPort=" + server.ModemPath() + "\r\nInit=ATZ\r\n");
    connection.ProgramFolder = folder.string();
    project.ComSettings.Modem.TimeOut = 2;
    // The simulated modem wants 200 ms of silence around "+++".
    connection.ModemEscapeGuardMs = 250;
    connection.SetSelectedGeneration(lgGen1);
    connection.SetAddressText("Weir|5551234");
    ASSERT_TRUE(connection.ConnectIfNeeded());
    EXPECT_EQ(connection.LinkKind(), lkModem);
    EXPECT_EQ(view.Caption, "Orvane - Weir");
    EXPECT_TRUE(HeaderReads());
    connection.DisconnectIfNeeded();
    EXPECT_EQ(connection.LinkKind(), lkDirect);
    EXPECT_EQ(logger.Framing().Port(), &connection.DirectPort());
    EXPECT_TRUE(sink.Errors.empty());

    // A device chosen outside the settings wins over the devices of modems.ini.
    WriteFileAtomic(folder / "modems.ini", "[Sim Modem]\r\nPort=/dev/no-such-modem\r\nInit=ATZ\r\n");
    // The file now names a device that does not exist, so a successful connection can only have
    // come from the chosen one.
    connection.ChosenModemDevice = {"Chosen", server.ModemPath(), "ATZ"};
    ASSERT_TRUE(connection.ConnectIfNeeded());
    EXPECT_EQ(connection.LinkKind(), lkModem);
    EXPECT_TRUE(HeaderReads());
    connection.DisconnectIfNeeded();
    EXPECT_EQ(connection.LinkKind(), lkDirect);
    EXPECT_TRUE(sink.Errors.empty());

    // Stop has to come before the join: the thread is inside Run and would otherwise keep the join
    // waiting.
    server.Stop();
    serving.join();
}

TEST_F(ConnectionTest, SettingsAreAppliedToTheInterface) {
    // These settings are separate from the project's, so restoring the direct settings later must
    // bring back different values from a different place.
    TDirectCommunicationSettings s(2);
    s.RetriesOnErrors = 7;
    s.TimeOut = 4;
    s.WaitForStarToSend = true;
    s.WaitForStarToSendSetClock = true;
    s.WaitForStartAtEnd = true;
    s.MaximumLatency = 500;
    s.InterCharacterDelay = 3;
    s.DownloadBlockSize = 128;
    s.BaudRate = 19200;
    // Most values go to the framing, while the baud rate goes to the port passed in.
    // WaitForStartAtEnd arrives there under another name, WaitForTrailingStar.
    connection.ApplySettings(s, &connection.DirectPort());
    EXPECT_EQ(logger.Framing().MaxXORRetries, 7);
    EXPECT_EQ(logger.Framing().GlobalCOMTimeOut, 4);
    EXPECT_TRUE(logger.Framing().WaitForStarToSend);
    EXPECT_TRUE(logger.Framing().WaitForStarToSendSetClock);
    EXPECT_TRUE(logger.Framing().WaitForTrailingStar);
    EXPECT_EQ(logger.Framing().Latency(), 500);
    EXPECT_EQ(logger.Framing().InterCharacterDelay(), 3);
    EXPECT_EQ(logger.Framing().PacketSize, 128);
    EXPECT_EQ(connection.DirectPort().BaudRate(), 19200);
    EXPECT_EQ(logger.Framing().Port(), &connection.DirectPort());

    // Takes the values from the project's Direct settings again, so retries go from 7 back to the
    // project's own number.
    connection.RestoreDirectSettings();
    EXPECT_EQ(logger.Framing().MaxXORRetries, project.ComSettings.Direct.RetriesOnErrors);
    EXPECT_EQ(logger.Framing().WaitForTrailingStar, project.ComSettings.Direct.WaitForStartAtEnd);
}

}  // namespace
