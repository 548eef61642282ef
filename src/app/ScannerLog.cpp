/*
 * Records a scanner error as a line in the station's log file and as a mail. LogError builds both
 * texts from one time stamp and sends the mail before it writes the file, so the reason for a
 * failed mail can go into the same write. The file and the name in the mail depend on the scanner
 * name in the shared application state, where "UNSET" stands for no name yet. If the logging
 * itself throws a standard exception, a report is mailed instead, with standard error as the last
 * resort.
 */
#include "app/ScannerLog.h"

#include <cstdio>
#include <exception>
#include <filesystem>

#include "interaction/ApplicationState.h"
#include "app/MailTransport.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {
constexpr const char* SenderName = "Scanner System";
}

std::string MailSubjectOf(const std::string& mailText) {
    // The first dot counts, whichever part of the text holds it: "06:10:00, A, P:S, Port busy.
    // Retry" gives "06:10:00, A, P:S, Port busy."
    size_t dot = mailText.find('.');
    return dot == std::string::npos ? mailText : mailText.substr(0, dot + 1);
}

TScannerLog::TScannerLog(const TScannerSettings& settings, TMailTransport& transport,
                         const TApplicationState& state, TEnvironment environment)
    : FSettings(settings), FTransport(transport), FState(state), FEnv(std::move(environment)) {
    // Calling an empty std::function throws, so the clock gets a default here and LogError can
    // call it unchecked. The other two hooks may stay empty and are tested at each call.
    if (!FEnv.Clock) FEnv.Clock = [] { return Now(); };
}

std::string TScannerLog::LogFileName() const {
    if (FState.CurrentScannerName != "UNSET")
        // The scanner name comes from a command-list line.
        return FSettings.ScannerFolder + "logs/" +
               SafeFileNamePart("Orvane" + FState.CurrentScannerName + "LogFile.txt");
    return FSettings.ScannerFolder + "OrvaneLogFile.txt";
}

std::string TScannerLog::MailScannerName() const {
    if (FState.CurrentScannerName != "UNSET") return FState.CurrentScannerName;
    std::string text;
    // Without a readable name file the name is empty, and the mail is still sent with nothing
    // between its commas.
    if (!TryReadFileText(FSettings.ScannerFolder + "myname.txt", text)) return {};
    std::vector<std::string> lines = SplitLines(text);
    return lines.empty() ? std::string() : Trim(lines[0]);
}

std::string TScannerLog::DateTimeText(TDateTime now) const {
    // Minutes are written "nn" because "mm" is the month.
    return FormatDateTime("yyyy-mm-dd", now) + " " + FormatDateTime("hh:nn:ss", now);
}

TMailMessage TScannerLog::BuildMail(const std::string& subject, const std::string& body) const {
    TMailMessage m;
    m.FromName = SenderName;
    m.FromAddress = FSettings.Mail.SenderAddress;
    m.ToAddress = FSettings.Mail.RecipientAddress;
    m.Subject = subject;
    m.MessageId = m.Subject;
    m.MailAgent = FSettings.Mail.MailAgent;
    m.Body = body;
    return m;
}

void TScannerLog::LogError(const std::string& error, const std::string& project,
                           const std::string& siteName) {
    // Declared outside the try block so that the handler can still quote whatever was built; both
    // are empty if the clock itself failed.
    std::string stamp;
    std::string logLine;
    try {
        stamp = DateTimeText(FEnv.Clock());
        std::string logFile = LogFileName();
        std::string scannerName = MailScannerName();
        logLine = stamp + ", " + project + ":" + siteName + ", " + error;
        std::string mailText =
            stamp + ", " + scannerName + ", " + project + ":" + siteName + ", " + error;

        std::vector<std::string> lines;
        bool fileExisted = std::filesystem::exists(logFile);
        // The log is rewritten as a whole, so the old lines have to be read in before the new one
        // is added.
        if (fileExisted) lines = SplitLines(ReadFileText(logFile));
        lines.push_back(logLine);

        std::string memo = FEnv.ErrorMemo ? FEnv.ErrorMemo() : std::string();
        // This inner try keeps a mail failure from losing the log entry: the failure becomes a
        // second line after the error's own. That line takes project and site from the application
        // state, not from the arguments.
        try {
            FTransport.Send(BuildMail(MailSubjectOf(mailText), mailText + "\r\n\r\n" + memo));
        } catch (const std::exception& e) {
            lines.push_back(stamp + ", " + FState.ActiveProject + ":" + FState.SiteCalledText +
                            ", " + e.what());
        }
        if (std::filesystem::is_directory(FSettings.ScannerFolder + "logs") || fileExisted)
            WriteFileAtomic(logFile, JoinLines(lines));
    } catch (const std::exception& e) {
        std::string report = stamp + ", " + FState.ActiveProject + ":" + FState.SiteCalledText +
                             ", " + "  An exception occured when an error was being loggged." +
                             "  The exception read: " + "\"" + e.what() + "\"" +
                             "The the error was : " + "\"" + logLine + "\"";
        // Neither the log file nor the mail can take the report: standard error is
        // the last place left for it and its reason before the program ends.
        auto giveUp = [&](const std::string& reason) {
            std::fprintf(stderr, "%s The report could not be mailed either: %s\n", report.c_str(), reason.c_str());
            // Terminate is a hook that may return or be absent; LogError then returns normally to
            // its caller.
            if (FEnv.Terminate) FEnv.Terminate();
        };
        try {
            FTransport.Send(BuildMail(report, report));
        } catch (const std::exception& mailError) {
            giveUp(mailError.what());
        } catch (...) {
            giveUp("an exception of unknown type (it carries no message)");
        }
    }
}
