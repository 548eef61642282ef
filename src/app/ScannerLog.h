#pragma once
// The scanner log: one line per error with date, time, project, site and error
// text, appended to the station's log file and mailed.
//
//   log line:   2026-12-15 06:10:00, Project:Site, error
//   mail text:  2026-12-15 06:10:00, Scanner, Project:Site, error
//
// The log file is <folder>logs/Orvane<scanner>LogFile.txt once the station has a
// name, <folder>OrvaneLogFile.txt before (the name in the mail then comes from
// the first line of <folder>myname.txt). The file is only written when the logs
// folder exists or the file already did.

#include <functional>
#include <string>

#include "app/ScannerSettings.h"
#include "util/DateTimeUtils.h"

class TApplicationState;
class TMailTransport;
struct TMailMessage;

// The subject and message identifier of a mail: its text up to and including
// the first "." (the whole text when there is none).
std::string MailSubjectOf(const std::string& mailText);

class TScannerLog {
public:
    struct TEnvironment {
        std::function<TDateTime()> Clock;         // default: Now()
        std::function<std::string()> ErrorMemo;  // the diagnostics error memo
        // Called when even the report of a failed logging could not be mailed.
        std::function<void()> Terminate;
    };

    TScannerLog(const TScannerSettings& settings, TMailTransport& transport,
                const TApplicationState& state, TEnvironment environment = {});

    void LogError(const std::string& error, const std::string& project,
                  const std::string& siteName);

    // Where the log goes for the station's current name, and the name the mail
    // carries.
    std::string LogFileName() const;
    std::string MailScannerName() const;

    // A mail from "Scanner System" to the station's recipient; the subject is
    // also the message identifier.
    TMailMessage BuildMail(const std::string& subject, const std::string& body) const;

private:
    std::string DateTimeText(TDateTime now) const;

    const TScannerSettings& FSettings;
    TMailTransport& FTransport;
    const TApplicationState& FState;
    TEnvironment FEnv;
};
