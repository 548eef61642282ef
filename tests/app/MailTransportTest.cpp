// Error mails: the text put on the wire, and one real SMTP exchange through the
// mail client with a small responder on 127.0.0.1.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "interaction/ApplicationState.h"
#include "app/MailTransport.h"
#include "app/ScannerLog.h"
#include "util/FileUtils.h"

namespace {

// Each base64 character adds six bits to val, and bits holds the number of pending bits minus
// eight, so a byte is due once it reaches zero. For "TWE=", T leaves bits at -2, W brings it to 4
// and yields 1238 >> 4 = 77 ('M'), E yields 'a', and '=' is not in the alphabet and ends the loop.
// Leftover bits are dropped.
std::string Base64Decode(const std::string& in) {
    static const std::string chars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int val = 0, bits = -8;
    for (char c : in) {
        size_t p = chars.find(c);
        if (p == std::string::npos) break;
        val = (val << 6) + static_cast<int>(p);
        bits += 6;
        if (bits >= 0) {
            // Bits above the low eight belong to bytes that were already emitted, so the mask
            // removes them.
            out += static_cast<char>((val >> bits) & 0xFF);
            bits -= 8;
        }
    }
    return out;
}

// Serves one SMTP session: EHLO with AUTH PLAIN, MAIL, RCPT, DATA, QUIT. Every
// command line is kept; the message text is kept as received (dot-stuffed).
class TSmtpResponder {
public:
    // Holds the lines read by the main loop of Serve. A credentials line sent after a 334 and the
    // lines of the message are read elsewhere and do not appear here.
    std::vector<std::string> Commands;
    std::string Data;
    // Sent as it stands once the credentials have been decoded, so a test can script a refusal by
    // changing it before Start, and Credentials is filled even then.
    std::string AuthReply = "235 2.7.0 Authentication successful";
    std::string Credentials;

    // Binding to port 0 lets the kernel pick a free port, and getsockname reads it back, so Port
    // is valid before Start. The socket already listens when the constructor returns, so a client
    // may connect before the thread has reached accept.
    TSmtpResponder() {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(FListen, 1);
        socklen_t len = sizeof addr;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
        Port = ntohs(addr.sin_port);
    }
    // Joins only when the test has not done so, since joining twice is an error. The listening
    // socket is closed after that because Serve accepts on it. A started responder needs a client
    // to connect, otherwise this waits in accept.
    ~TSmtpResponder() {
        if (FThread.joinable()) FThread.join();
        ::close(FListen);
    }
    // The session needs its own thread because the mail client blocks the test's thread while it
    // waits for replies.
    void Start() { FThread = std::thread([this] { Serve(); }); }
    // Returns when the session has ended. The thread fills Commands, Data and Credentials without
    // a lock, so tests read them after this call.
    void Join() { FThread.join(); }
    int Port = 0;

private:
    int FListen = -1;
    int FConn = -1;
    // Bytes received but not yet handed out as lines. One recv may bring part of a line or several
    // lines at once.
    std::string FBuffer;
    std::thread FThread;

    void Send(const std::string& line) {
        // SMTP lines end in CR LF. MSG_NOSIGNAL turns a write to a connection the client has
        // closed into an error return, where SIGPIPE would end the whole test program.
        std::string s = line + "\r\n";
        ::send(FConn, s.data(), s.size(), MSG_NOSIGNAL);
    }
    // Hands out the next line without its CR LF and receives more only when the buffer holds no
    // complete line. When the client closes or recv fails it returns false, and an unfinished line
    // is not reported.
    bool ReadLine(std::string& line) {
        while (true) {
            size_t p = FBuffer.find("\r\n");
            if (p != std::string::npos) {
                line = FBuffer.substr(0, p);
                FBuffer.erase(0, p + 2);
                return true;
            }
            char buf[4096];
            ssize_t n = ::recv(FConn, buf, sizeof buf, 0);
            if (n <= 0) return false;
            FBuffer.append(buf, static_cast<size_t>(n));
        }
    }
    // Handles a single connection and speaks first, as SMTP requires of the server. The loop ends
    // at QUIT or when the client goes away, so a client that gives up after a refused login also
    // lets Join return.
    void Serve() {
        FConn = ::accept(FListen, nullptr, nullptr);
        Send("220 localhost ESMTP test");
        std::string line;
        while (ReadLine(line)) {
            Commands.push_back(line);
            if (line.rfind("EHLO", 0) == 0) {
                // A hyphen after the code announces a further reply line, and the space in the
                // last one ends the reply. The client learns from the middle line that it may log
                // in with PLAIN.
                Send("250-localhost");
                Send("250-AUTH PLAIN");
                Send("250 8BITMIME");
            } else if (line.rfind("AUTH PLAIN", 0) == 0) {
                // "AUTH PLAIN " is 11 characters long. The credentials may follow on the same line
                // or come on the next one after a 334 reply. The length test keeps substr from
                // throwing on a bare "AUTH PLAIN" of 10 characters.
                std::string payload = line.size() > 11 ? line.substr(11) : "";
                if (payload.empty()) {
                    Send("334 ");
                    if (!ReadLine(payload)) break;
                }
                Credentials = Base64Decode(payload);
                Send(AuthReply);
            } else if (line.rfind("MAIL FROM:", 0) == 0 || line.rfind("RCPT TO:", 0) == 0) {
                Send("250 OK");
            } else if (line == "DATA") {
                // From here on lines are message text and go to Data, until a line holding a
                // single dot ends it. That dot is not stored, and a text line that happens to read
                // "QUIT" is not taken for a command.
                Send("354 go ahead");
                while (ReadLine(line) && line != ".") Data += line + "\r\n";
                Send("250 queued");
            } else if (line == "QUIT") {
                Send("221 bye");
                break;
            } else {
                Send("502 unknown");
            }
        }
        ::close(FConn);
    }
};

// A complete set of settings without TLS, which the responder could not answer. Tests that need
// another port or security mode start from this one.
TScannerMailSettings PlainSettings(int port) {
    TScannerMailSettings s;
    s.Server = "127.0.0.1";
    s.Port = port;
    s.Security = msNone;
    s.UserName = "station";
    s.Password = "s3cret-pw";
    s.SenderAddress = "scanner@example.org";
    s.RecipientAddress = "ops@example.org";
    s.TimeOutSeconds = 20;
    return s;
}

}  // namespace

TEST(MailTransport, ComposedTextHasHeadersBodyAndNoInjectedHeaders) {
    TMailMessage m;
    m.FromName = "Scanner System";
    m.FromAddress = "scanner@example.org";
    m.ToAddress = "ops@example.org";
    // The line break would start a Bcc header of its own if it were copied. CR and LF each become
    // a space, which is why the expected subject has two spaces before "Bcc:".
    m.Subject = "2026-12-15 06:10:05, S, P:X, bad\r\nBcc: evil@example.org.";
    m.MessageId = "2026-12-15 06:10:05, S, P:X, bad.";
    m.MailAgent = "VestrelScannerSystem";
    m.Date = "Tue, 15 Dec 2026 06:10:05 +0000";
    // Mixes line ends on purpose: the bare LF must become CR LF, the existing CR LF pairs must not
    // be doubled, and the missing end of the last line must be added.
    m.Body = "line one\nline two\r\n\r\nmemo";
    EXPECT_EQ(ComposeMail(m),
              "Date: Tue, 15 Dec 2026 06:10:05 +0000\r\n"
              "From: \"Scanner System\" <scanner@example.org>\r\n"
              "To: <ops@example.org>\r\n"
              "Subject: 2026-12-15 06:10:05, S, P:X, bad  Bcc: evil@example.org.\r\n"
              "Message-ID: <2026-12-15 06:10:05, S, P:X, bad.>\r\n"
              "X-Mailer: VestrelScannerSystem\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=ISO-8859-1\r\n"
              "Content-Transfer-Encoding: 8bit\r\n"
              "\r\n"
              "line one\r\nline two\r\n\r\nmemo\r\n");
    EXPECT_EQ(TCurlMailTransport(PlainSettings(25)).Url(), "smtp://127.0.0.1:25");
    TScannerMailSettings tls = PlainSettings(465);
    // The security setting, not the port number, is what this changes to get the smtps scheme.
    tls.Security = msImplicitTls;
    EXPECT_EQ(TCurlMailTransport(tls).Url(), "smtps://127.0.0.1:465");
}

TEST(MailTransport, RealSmtpExchangeSendsEnvelopeBodyAndLogin) {
    TSmtpResponder server;
    server.Start();
    TScannerSettings settings;
    // The mail has to go out even though the scanner folder does not exist.
    settings.ScannerFolder = "/nonexistent-orvane-folder/";
    settings.Mail = PlainSettings(server.Port);
    TCurlMailTransport transport(settings.Mail);
    TApplicationState state;
    state.CurrentScannerName = "SCAN1";
    TScannerLog::TEnvironment env;
    // A fixed clock makes the date in the subject and the body exact.
    env.Clock = [] { return EncodeDateTime(2026, 12, 15, 6, 10, 5, 0); };
    env.ErrorMemo = [] { return std::string(".leading dot line\r\nlast"); };
    TScannerLog log(settings, transport, state, env);
    log.LogError("Could not connect to the site.", "Proj", "SiteA");
    server.Join();

    // EHLO, AUTH, MAIL, RCPT and DATA make five, and a closing QUIT would make six.
    ASSERT_GE(server.Commands.size(), 5u);
    // PLAIN credentials are an empty identity, the user and the password, separated by zero bytes.
    // The length is given because the text starts with a zero byte: 1 + 7 + 1 + 9 = 18.
    EXPECT_EQ(server.Credentials, std::string("\0station\0s3cret-pw", 18));
    bool from = false, rcpt = false;
    for (const std::string& c : server.Commands) {
        // The client may add parameters after the address. The space in the prefix makes sure that
        // the address itself ends there.
        from |= c == "MAIL FROM:<scanner@example.org>" || c.rfind("MAIL FROM:<scanner@example.org> ", 0) == 0;
        rcpt |= c == "RCPT TO:<ops@example.org>";
    }
    EXPECT_TRUE(from);
    EXPECT_TRUE(rcpt);
    const std::string subject =
        "Subject: 2026-12-15 06:10:05, SCAN1, Proj:SiteA, Could not connect to the site.\r\n";
    EXPECT_NE(server.Data.find(subject), std::string::npos) << server.Data;
    EXPECT_NE(server.Data.find("From: \"Scanner System\" <scanner@example.org>\r\n"), std::string::npos);
    // The body: the mail text, an empty line, the memo (a leading dot is doubled
    // on the wire so it is not taken for the end of the message).
    EXPECT_NE(server.Data.find("\r\n\r\n2026-12-15 06:10:05, SCAN1, Proj:SiteA, Could not connect "
                               "to the site.\r\n\r\n..leading dot line\r\nlast\r\n"),
              std::string::npos)
        << server.Data;
    // The login travels in the AUTH exchange, so the password has no place in the message text.
    EXPECT_EQ(server.Data.find("s3cret-pw"), std::string::npos);
}

TEST(MailTransport, RefusedLoginIsReportedWithoutThePassword) {
    TSmtpResponder server;
    server.AuthReply = "535 5.7.8 Authentication credentials invalid";
    server.Start();
    TScannerMailSettings settings = PlainSettings(server.Port);
    TCurlMailTransport transport(settings);
    TMailMessage m;
    m.FromAddress = settings.SenderAddress;
    m.ToAddress = settings.RecipientAddress;
    m.Subject = "x";
    std::string error;
    // If nothing is thrown, error stays empty and the search for the failure text below fails the
    // test.
    try {
        transport.Send(m);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    server.Join();
    EXPECT_NE(error.find("Sending the mail through 127.0.0.1 failed"), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret-pw"), std::string::npos);

    TScannerMailSettings none = settings;
    none.Server = "";
    EXPECT_THROW(TCurlMailTransport(none).Send(m), std::runtime_error);
}

// libcurl is opened by the first mail: a library that cannot be loaded fails that
// mail (and the next) with the loader's reason. The test runs itself again with
// an empty "libcurl.so.4" first on the library path, which would also stop the
// program at its start if it still needed libcurl there.
TEST(MailTransport, ALibcurlThatCannotBeLoadedIsThatMailsError) {
    TScannerMailSettings settings = PlainSettings(1);
    TMailMessage m;
    m.ToAddress = settings.RecipientAddress;
    // The variable marks the second run and also carries the folder, whose path is part of the
    // loader's message.
    if (const char* broken = std::getenv("ORVANE_TEST_BROKEN_CURL")) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string error;
            try {
                TCurlMailTransport(settings).Send(m);
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
            EXPECT_EQ(error, "libcurl.so.4 could not be loaded: " + std::string(broken) +
                                 "/libcurl.so.4: file too short");
        }
        return;
    }
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("orvane-broken-curl-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "libcurl.so.4").close();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The loader reads LD_LIBRARY_PATH when a program starts, so setting it in this process would
    // come too late. The child sets it and then replaces itself with a new run limited to this
    // test.
    const pid_t child = fork();
    if (child == 0) {
        setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
        setenv("ORVANE_TEST_BROKEN_CURL", folder.c_str(), 1);
        execl(self.c_str(), self.c_str(), "--gtest_filter=MailTransport.ALibcurlThatCannotBeLoadedIsThatMailsError",
              static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit leaves at once, so the forked copy does not carry on
        // with the parent's remaining tests or cleanup.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::remove_all(folder);
    // The exit code has a meaning only after a normal exit, so a child killed by a signal must
    // fail here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run with a broken libcurl failed (its output is above)";
}
