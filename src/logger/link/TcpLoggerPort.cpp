/*
 * Carries bytes over a QTcpSocket used with blocking waits. Open() resolves the host and tries its
 * addresses in turn until one connects. Read(), Write() and FlushInput() call CheckPeer() when a
 * wait fails or the socket may have dropped; it sets FClosedByPeer, which stays set until a new
 * Open(), and tells OnDisconnect. Close() drops the socket without that notice.
 */
#include "logger/link/TcpLoggerPort.h"

#include <netdb.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>
#include <vector>

namespace {

// The addresses of `host`, looked up in this thread. Qt's own look-up of a name
// runs on a pool thread of its own, which may still be at work when a failed
// program ends and then crashes it.
std::vector<QHostAddress> Resolve(const std::string& host, std::string& error) {
    QHostAddress literal;
    // An address given in numbers needs no look-up and is returned as it is.
    if (literal.setAddress(QString::fromStdString(host))) return {literal};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type is asked for; otherwise the same address may be listed once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        bool notFound = rc == EAI_NONAME;
#ifdef EAI_NODATA
        notFound = notFound || rc == EAI_NODATA;
#endif
        error = notFound ? "Host not found" : ::gai_strerror(rc);
        return {};
    }
    std::vector<QHostAddress> addresses;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        const QHostAddress address(a->ai_addr);
        // Each address costs Open() a full connection wait when it does not answer, so duplicates
        // are left out.
        if (!address.isNull() && std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    // An empty result is how Open() knows that the look-up failed, so it comes with an error text.
    if (addresses.empty()) error = "Host not found";
    return addresses;
}

}  // namespace

TTcpLoggerPort::TTcpLoggerPort(std::string host, int port, int baud)
    : FHost(std::move(host)), FPort(port) {
    FBaudRate = baud;
}

TTcpLoggerPort::~TTcpLoggerPort() { Close(); }

std::string TTcpLoggerPort::Name() const { return FHost + ":" + std::to_string(FPort); }

TPortOpenResult TTcpLoggerPort::Open(std::stop_token) {
    if (IsOpen()) return poOK;
    FClosedByPeer = false;
    if (FPort <= 0 || FPort > 65535 || FHost.empty()) {
        FLastError = "Invalid socket address \"" + Name() + "\"";
        return poFailed;
    }
    std::string lookupError;
    const std::vector<QHostAddress> addresses = Resolve(FHost, lookupError);
    if (addresses.empty()) {
        FLastError = Name() + ": " + lookupError;
        return poFailed;
    }
    // One wait of ConnectTimeOutMs per address: a connection attempt whose wait
    // times out is given up, so this wait cannot be cut into slices that look at
    // a stop request.
    for (const QHostAddress& address : addresses) {
        // Each address gets a fresh socket. With the default 10000 ms, a host with three silent
        // addresses holds the caller for about 30 seconds. When all fail, FLastError tells of the
        // last one tried.
        FSocket = std::make_unique<QTcpSocket>();
        FSocket->connectToHost(address, static_cast<quint16>(FPort));
        if (FSocket->waitForConnected(ConnectTimeOutMs)) break;
        FLastError = Name() + ": " + FSocket->errorString().toStdString();
        FSocket->abort();
        FSocket.reset();
    }
    if (!FSocket) return poFailed;
    // Turns off the delay TCP may use to gather small writes, so short frames go out at once.
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return poOK;
}

void TTcpLoggerPort::Close() {
    if (FSocket) {
        // abort() closes at once and throws away unsent bytes, so closing does not wait for the
        // far end.
        FSocket->abort();
        FSocket.reset();
    }
}

bool TTcpLoggerPort::IsOpen() const {
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

// FClosedByPeer is set before OnDisconnect runs, so the callback is called once per connection and
// already sees the port as closed by the peer. It runs inside the Read() or Write() that noticed
// the loss; both go on to use FSocket, so the callback must leave the socket in place.
void TTcpLoggerPort::CheckPeer() {
    if (FClosedByPeer || !FSocket) return;
    if (FSocket->state() != QAbstractSocket::ConnectedState ||
        FSocket->error() == QAbstractSocket::RemoteHostClosedError) {
        FClosedByPeer = true;
        FLastError = Name() + ": connection closed by the remote end";
        if (OnDisconnect) OnDisconnect();
    }
}

void TTcpLoggerPort::FlushInput() {
    if (!FSocket) return;
    // Take in what is already on its way so that it is discarded too.
    FSocket->waitForReadyRead(0);
    FSocket->readAll();
    // The zero wait above may be what brings the far end's close to light.
    CheckPeer();
}

bool TTcpLoggerPort::Write(const uint8_t* data, size_t size) {
    if (!IsOpen()) {
        CheckPeer();
        return false;
    }
    if (FSocket->write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
        static_cast<qint64>(size)) {
        FLastError = Name() + ": " + FSocket->errorString().toStdString();
        return false;
    }
    // The 5 seconds apply to each wait, so a long write may take longer as long as bytes keep
    // moving.
    while (FSocket->bytesToWrite() > 0) {
        if (!FSocket->waitForBytesWritten(5000)) {
            CheckPeer();
            FLastError = Name() + ": " + FSocket->errorString().toStdString();
            return false;
        }
    }
    return true;
}

size_t TTcpLoggerPort::Read(TBytes& out, int timeoutMs) {
    // Tests for a socket, not for IsOpen(), so that bytes received before the far end closed can
    // still be read.
    if (!FSocket) return 0;
    if (FSocket->bytesAvailable() == 0 && !FClosedByPeer) {
        // A negative timeout would make Qt wait for ever; here it becomes a poll.
        if (!FSocket->waitForReadyRead(std::max(timeoutMs, 0))) CheckPeer();
    }
    const QByteArray bytes = FSocket->readAll();
    out.insert(out.end(), bytes.begin(), bytes.end());
    return static_cast<size_t>(bytes.size());
}

size_t TTcpLoggerPort::BytesAvailable() {
    if (!FSocket) return 0;
    return static_cast<size_t>(FSocket->bytesAvailable());
}
