/*
 * Passes macro lines from one process to a running copy of the same edition over a local socket.
 * Both sides derive the socket name from the edition. One connection carries one batch: the sender
 * writes its lines and disconnects, and only then does the receiver split the text and call
 * OnMacroLines.
 */
#include "MacroChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <memory>
#include <unistd.h>

TMacroChannel::TMacroChannel(TEdition edition, QObject* parent)
    : QObject(parent), FEdition(edition), FServer(new QLocalServer(this)) {
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, [this] { Accept(); });
}

TMacroChannel::~TMacroChannel() = default;

QString TMacroChannel::ServerName(TEdition edition) {
    const QString marker = EditionMarkerName(edition);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return QDir(runtime).filePath(marker + ".macros");
    // The temporary folder is shared between users, so the user id keeps their sockets apart: user
    // 1000 gets a name ending in "-1000.macros".
    return QDir(QDir::tempPath()).filePath(QString("%1-%2.macros").arg(marker).arg(getuid()));
}

bool TMacroChannel::Listening() const { return FServer->isListening(); }

bool TMacroChannel::Listen(QString* error) {
    const QString name = ServerName(FEdition);
    // The name is taken over silently when its socket file is there, so a copy
    // that answers is asked first; a file left by a copy that ended is replaced.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000)) {
        probe.abort();
        if (error) *error = QString("another copy of %1 takes the macros (%2)").arg(EditionTitle(FEdition), name);
        return false;
    }
    QLocalServer::removeServer(name);
    if (FServer->listen(name)) return true;
    if (error) *error = name + ": " + FServer->errorString();
    return false;
}

void TMacroChannel::Accept() {
    // One newConnection signal may stand for several waiting sockets, so all are taken.
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] { buffer->append(socket->readAll()); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            // Splitting waits for the disconnect because a read may end in the middle of a line.
            // "a\r\n\nb\n" gives "a" and "b"; a sender that wrote nothing gives an empty list.
            buffer->append(socket->readAll());
            socket->deleteLater();
            std::vector<std::string> lines;
            for (const QByteArray& line : buffer->split('\n')) {
                const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
                if (!l.trimmed().isEmpty()) lines.push_back(l.toStdString());
            }
            if (OnMacroLines) OnMacroLines(lines);
        });
    }
}

// The timeout applies to each wait separately. True means the text was written, not that the
// macros have run.
bool TMacroChannel::Send(TEdition edition, const std::vector<std::string>& lines, QString* error, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(ServerName(edition));
    if (!socket.waitForConnected(timeoutMs)) {
        if (error) *error = QString("no running %1 takes macros (%2)").arg(EditionTitle(edition), socket.errorString());
        return false;
    }
    QByteArray text;
    for (const std::string& line : lines) text += QByteArray::fromStdString(line) + '\n';
    socket.write(text);
    // With nothing to write, waitForBytesWritten returns false, so an empty batch skips it.
    if (!text.isEmpty() && !socket.waitForBytesWritten(timeoutMs)) {
        if (error) *error = "the macros were not taken: " + socket.errorString();
        return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}
