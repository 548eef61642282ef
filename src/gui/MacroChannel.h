#pragma once
// The "Macros" channel: other programs (and a second start of the same edition)
// send macro lines ("[Open("/data/site.prn")]") to the running program over a
// local socket of the user's own. One connection carries one batch: its lines,
// each ended by a line feed, are handed over when the sender closes.
//
// The socket is named after the edition's marker ("VestrelOrvane" ...) in the
// user's runtime folder (XDG_RUNTIME_DIR), else in the temporary folder with the
// user's id in the name, so that each user and each edition has its own.

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/Edition.h"

class QLocalServer;

class TMacroChannel : public QObject {
public:
    explicit TMacroChannel(TEdition edition, QObject* parent = nullptr);
    ~TMacroChannel() override;

    // The socket's full path for an edition.
    static QString ServerName(TEdition edition);
    // Starts serving. False with `error` set when a running copy of the edition
    // already serves the name (a socket left by a copy that ended is replaced).
    bool Listen(QString* error = nullptr);
    bool Listening() const;
    // Called with each batch of lines received.
    std::function<void(const std::vector<std::string>& lines)> OnMacroLines;

    // Sends one batch to the running copy of `edition`; false with `error` set
    // when none answers within `timeoutMs`.
    static bool Send(TEdition edition, const std::vector<std::string>& lines, QString* error = nullptr,
                     int timeoutMs = 3000);

private:
    void Accept();

    TEdition FEdition;
    QLocalServer* FServer;
};
