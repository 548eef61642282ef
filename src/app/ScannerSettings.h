#pragma once
// Settings of a scanner station: its folder (logs, station name, client script)
// and how error mails are sent. They live in "scanner.ini" in the program folder,
// a file only its owner may read because it holds the mail password.
//
//   [Scanner]  Folder=
//   [Mail]     Server= Port= Security=none|starttls|tls User= Password=
//              Sender= Recipient= Agent= TimeOut=

#include <cstdint>
#include <string>

enum TMailSecurity {
    msNone,         // plain SMTP
    msStartTls,     // SMTP upgraded with STARTTLS; refuses to go on without it
    msImplicitTls,  // SMTP over TLS from the first byte (port 465)
};

struct TScannerMailSettings {
    std::string Server;  // empty: no mail is sent (the log says why)
    int32_t Port = 25;
    TMailSecurity Security = msStartTls;
    std::string UserName;  // empty: no login
    std::string Password;  // never written to a log, a history or a message
    std::string SenderAddress;
    std::string RecipientAddress;
    std::string MailAgent = "VestrelScannerSystem";
    int32_t TimeOutSeconds = 60;
    bool operator==(const TScannerMailSettings&) const = default;
};

struct TScannerSettings {
    // The station's folder, with a trailing "/": logs in "logs/", the station
    // name in "myname.txt", the client script "scannerClient.py".
    std::string ScannerFolder;
    TScannerMailSettings Mail;
    bool operator==(const TScannerSettings&) const = default;
};

// Defaults: the folder "Scanner/" in the user's home folder.
TScannerSettings DefaultScannerSettings();

// A missing file gives the defaults. When the file holds a password and others
// may read it, `warning` (when given) says so; the settings are still used.
TScannerSettings LoadScannerSettings(const std::string& fileName, std::string* warning = nullptr);
// Writes the file with owner-only access (read and write for the owner).
void SaveScannerSettings(const std::string& fileName, const TScannerSettings& settings);

const char* MailSecurityName(TMailSecurity security);  // "none", "starttls", "tls"
