/*
 * Loads and saves the station's settings as an ini file. Loading starts from the defaults and
 * passes each as the fallback for its key, so a partial file changes only what it names; the
 * security word is the exception and is translated separately. Saving restricts the file's access
 * first and then writes the values, the mail password among them.
 */
#include "app/ScannerSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "util/IniFile.h"
#include "util/StringUtils.h"

namespace {
constexpr const char* SectionScanner = "Scanner";
constexpr const char* SectionMail = "Mail";

// Callers append file names directly to the folder, so "/home/a/Scanner" has to become
// "/home/a/Scanner/". An empty folder stays empty, as a lone "/" would mean the root.
std::string WithTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}
}  // namespace

const char* MailSecurityName(TMailSecurity security) {
    switch (security) {
    case msNone: return "none";
    case msStartTls: return "starttls";
    case msImplicitTls: return "tls";
    }
    // Reached only for a value outside the enumeration; it gives the same choice that loading
    // makes for an unknown word.
    return "starttls";
}

TScannerSettings DefaultScannerSettings() {
    TScannerSettings s;
    const char* home = std::getenv("HOME");
    // With HOME unset or empty the folder becomes "./Scanner/", relative to the working directory.
    s.ScannerFolder = WithTrailingSlash(std::string(home && *home ? home : ".") + "/Scanner");
    return s;
}

TScannerSettings LoadScannerSettings(const std::string& fileName, std::string* warning) {
    TScannerSettings s = DefaultScannerSettings();
    TIniFile ini(fileName);
    s.ScannerFolder = WithTrailingSlash(ini.ReadString(SectionScanner, "Folder", s.ScannerFolder));
    TScannerMailSettings& m = s.Mail;
    m.Server = ini.ReadString(SectionMail, "Server", m.Server);
    m.Port = ini.ReadInteger(SectionMail, "Port", m.Port);
    // These words must match those of MailSecurityName. Case and outer blanks do not matter, so "
    // TLS " is read as "tls". A missing or misspelt word selects STARTTLS, so a typing error does
    // not turn encryption off.
    std::string security = LowerCase(Trim(ini.ReadString(SectionMail, "Security", "")));
    if (security == "none") m.Security = msNone;
    else if (security == "tls") m.Security = msImplicitTls;
    else m.Security = msStartTls;
    m.UserName = ini.ReadString(SectionMail, "User", m.UserName);
    m.Password = ini.ReadString(SectionMail, "Password", m.Password);
    m.SenderAddress = ini.ReadString(SectionMail, "Sender", m.SenderAddress);
    m.RecipientAddress = ini.ReadString(SectionMail, "Recipient", m.RecipientAddress);
    m.MailAgent = ini.ReadString(SectionMail, "Agent", m.MailAgent);
    m.TimeOutSeconds = ini.ReadInteger(SectionMail, "TimeOut", m.TimeOutSeconds);
    struct stat st {};
    // The mask 077 keeps the permission bits of group and others: mode 0644 leaves 044 and warns,
    // 0600 leaves 0 and does not.
    if (warning && !m.Password.empty() && ::stat(fileName.c_str(), &st) == 0 &&
        (st.st_mode & 077) != 0)
        *warning = "The mail password in " + fileName +
                   " can be read by other users; allow only its owner to read it (chmod 600).";
    return s;
}

void SaveScannerSettings(const std::string& fileName, const TScannerSettings& settings) {
    // The replacement keeps the mode of the file it replaces, so the file is made
    // private before the password goes into it.
    int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("Cannot write " + fileName);
    // The mode given to open applies only to a file it creates, so an existing file needs fchmod
    // as well. Its contents stay, since open does not truncate. The result is kept until after the
    // close, so that the throw leaks no descriptor.
    bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("Cannot make " + fileName + " private");
    TIniFile ini(fileName);
    ini.WriteString(SectionScanner, "Folder", settings.ScannerFolder);
    const TScannerMailSettings& m = settings.Mail;
    ini.WriteString(SectionMail, "Server", m.Server);
    ini.WriteInteger(SectionMail, "Port", m.Port);
    ini.WriteString(SectionMail, "Security", MailSecurityName(m.Security));
    ini.WriteString(SectionMail, "User", m.UserName);
    ini.WriteString(SectionMail, "Password", m.Password);
    ini.WriteString(SectionMail, "Sender", m.SenderAddress);
    ini.WriteString(SectionMail, "Recipient", m.RecipientAddress);
    ini.WriteString(SectionMail, "Agent", m.MailAgent);
    ini.WriteInteger(SectionMail, "TimeOut", m.TimeOutSeconds);
    ini.UpdateFile();
}
