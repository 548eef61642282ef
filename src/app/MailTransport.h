#pragma once
// Error mails of a scanner station: the message, its text form and the
// transport that sends it.

#include <string>
#include <vector>

#include "app/ScannerSettings.h"

struct TMailMessage {
    std::string FromName;     // "Scanner System"
    std::string FromAddress;
    std::string ToAddress;
    std::string Subject;
    std::string MessageId;    // written between angle brackets
    std::string MailAgent;    // X-Mailer
    std::string Date;         // RFC 5322 date; empty: MailDateNow()
    std::string Body;         // lines may end in LF or CR LF
};

// The message as sent: headers, an empty line and the body, every line ending in
// CR LF. Line breaks inside header values are replaced by blanks so that no text
// can add a header of its own.
std::string ComposeMail(const TMailMessage& message);

// The current local time as an RFC 5322 date ("Tue, 15 Dec 2026 06:10:00 +0000").
std::string MailDateNow();

class TMailTransport {
public:
    virtual ~TMailTransport() = default;
    // Throws std::runtime_error with a message that never contains the password.
    virtual void Send(const TMailMessage& message) = 0;
};

// SMTP through libcurl with the station's mail settings. libcurl is opened by the
// first mail sent; when it cannot be, that mail fails with "libcurl.so.4 could not
// be loaded: <reason>".
class TCurlMailTransport : public TMailTransport {
public:
    explicit TCurlMailTransport(TScannerMailSettings settings);
    void Send(const TMailMessage& message) override;
    // The URL libcurl is given: "smtp://server:port" or "smtps://server:port".
    std::string Url() const;

private:
    TScannerMailSettings FSettings;
};

// A transport that keeps what it was asked to send (command-line dry runs and
// tests).
class TMemoryMailTransport : public TMailTransport {
public:
    void Send(const TMailMessage& message) override;
    std::vector<TMailMessage> Sent;
    std::string FailWith;  // when set, Send throws this message instead
};
