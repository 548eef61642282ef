/*
 * Test doubles here stand in for both sides of a connection: the recording types save what the
 * code under test reports, asks or displays, so a test can inspect it afterwards, while the
 * pseudo-terminal and TCP listener act as the remote end. The recorders take no lock; only the
 * listener guards state, because its accept runs on a thread of its own.
 */
#pragma once
// Shared pieces of the connection, port-search and dialog tests: the Qt
// application object, a recording view, message sink and prompt, pseudo-terminals
// that do or do not send the logger's prompt, and a bare TCP listener.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "visit/LoggerConnection.h"
#include "support/PtyPeer.h"
#include "support/QtApplication.h"


struct TRecordingSink : TMessageSink {
    std::vector<std::string> Errors, Warnings, Infos, ComErrors;
    void DisplayError(const std::string& t) override { Errors.push_back(t); }
    void DisplayWarning(const std::string& t) override { Warnings.push_back(t); }
    void DisplayInfo(const std::string& t) override { Infos.push_back(t); }
    void DisplayComError(const std::string& t) override { ComErrors.push_back(t); }
};

// Yes/no questions get the preset Answer, which declines unless a test changes it; file-name
// requests get an empty optional and leave no trace in Questions.
struct TRecordingPrompt : TPromptInterface {
    std::vector<std::string> Questions;
    bool Answer = false;
    bool AskYesNo(const TQuestion& q) override {
        Questions.push_back(q.Text);
        return Answer;
    }
    std::optional<std::string> AskSaveFileName(const TFileNameRequest&) override { return {}; }
    std::optional<std::string> AskOpenFileName(const TFileNameRequest&) override { return {}; }
};

// Setters overwrite, so a test sees just the latest value, whereas the two option dialogs are
// counted so that a repeated opening shows up as 2.
struct TRecordingView : TConnectionView {
    std::string Caption, Status, AddressBar;
    bool Indicator = false;
    bool AddressBarEnabled = true;
    int Generation = 0;
    int CommunicationOptionsOpened = 0;
    int ModemOptionsOpened = 0;
    void SetAddressBarEnabled(bool e) override { AddressBarEnabled = e; }
    void SetAddressBarText(const std::string& t) override { AddressBar = t; }
    void SetGenerationSelector(int g) override { Generation = g; }
    void SetWindowCaption(const std::string& c) override { Caption = c; }
    void SetConnectionIndicator(bool a) override { Indicator = a; }
    void SetStatusText(const std::string& t) override { Status = t; }
    void OpenCommunicationOptions() override { ++CommunicationOptionsOpened; }
    void OpenModemOptions() override { ++ModemOptionsOpened; }
};

// A pseudo-terminal whose far end answers nothing and sends "*" every 50 ms when
// `prompting`.
class TPromptingPty : public TPtyPeer {
public:
    // The responder must empty the pending bytes itself, and it returns no reply. Without
    // prompting, the periodic payload is empty though the interval is still passed.
    explicit TPromptingPty(bool prompting)
        : TPtyPeer([](TBytes& pending) { pending.clear(); return TBytes{}; },
                   prompting ? TBytes{'*'} : TBytes{}, std::chrono::milliseconds(50)) {}
    const std::string& Name() const { return SlaveName(); }
};

// A TCP listener on 127.0.0.1 that accepts one connection and can close it.
class TBareTcpServer {
public:
    TBareTcpServer() {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(FListen, 4);
        // The port was left at zero for bind, so the system picks a free one; getsockname reads it
        // back for Port().
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] {
            // Accept blocks outside the lock, so Accepted() can be polled meanwhile.
            const int c = ::accept(FListen, nullptr, nullptr);
            std::lock_guard<std::mutex> lock(FMutex);
            FClient = c;
        });
    }
    ~TBareTcpServer() {
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        // Joining before CloseClient ensures that a client accepted at the last moment is stored
        // in FClient and then closed.
        if (FThread.joinable()) FThread.join();
        CloseClient();
    }
    int Port() const { return FPort; }
    // Turns true once the thread has stored a client, and false again after CloseClient.
    bool Accepted() {
        std::lock_guard<std::mutex> lock(FMutex);
        return FClient >= 0;
    }
    void CloseClient() {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FClient >= 0) ::close(FClient);
        // Resetting to -1 makes a second call harmless, such as the destructor's after a test's
        // own.
        FClient = -1;
    }

private:
    int FListen = -1;
    int FClient = -1;
    int FPort = 0;
    std::mutex FMutex;
    std::thread FThread;
};
