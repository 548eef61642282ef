/*
 * Composes error mails as text and sends them over SMTP through a libcurl that is loaded at run
 * time. Send checks the settings, gets the function table from Curl, composes the message and lets
 * libcurl pull it piece by piece through ReadUpload. Values placed in headers are first stripped
 * of line breaks, and addresses of angle brackets too. Failures leave Send as std::runtime_error,
 * with the password masked in the text of a failed transfer. The memory transport records messages
 * instead of sending them.
 */
#include "app/MailTransport.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "util/StringUtils.h"

namespace {

// Each CR or LF becomes one blank, so a CR LF pair leaves two and the length is unchanged.
std::string HeaderValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

// The callers add the angle brackets themselves; one inside the value would end the address early.
std::string AngleFree(std::string_view value) {
    std::string out;
    for (char c : HeaderValue(value))
        if (c != '<' && c != '>') out += c;
    return out;
}

// Quotes and backslashes are escaped so the name stays one quoted string: Lab "A" becomes "Lab
// \"A\"".
std::string QuotedName(std::string_view name) {
    std::string out = "\"";
    for (char c : HeaderValue(name)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// libcurl is opened by the first mail, not at the program's start: with its TLS,
// Kerberos and LDAP libraries it would be loaded by every run of every program,
// and most runs send no mail. Only its header's types are used here; the functions
// are looked up once and kept until the process ends.
struct TCurl {
    CURLcode (*GlobalInit)(long flags);
    CURL* (*EasyInit)();
    CURLcode (*EasySetopt)(CURL* curl, CURLoption option, ...);
    CURLcode (*EasyPerform)(CURL* curl);
    void (*EasyCleanup)(CURL* curl);
    const char* (*EasyStrerror)(CURLcode code);
    curl_slist* (*SlistAppend)(curl_slist* list, const char* text);
    void (*SlistFreeAll)(curl_slist* list);
};

const char* const CurlLibrary = "libcurl.so.4";

std::string LoaderReason() {
    // dlerror clears its message when read, so this must be called once, right after the failing
    // call.
    const char* reason = dlerror();
    return reason ? reason : "unknown reason";
}

// Throws std::runtime_error with the loader's reason; a later mail tries again.
const TCurl& Curl() {
    static std::mutex lock;
    static TCurl curl;
    static bool loaded = false;
    // Held during the whole load, so two first mails at once cannot both open the library.
    std::lock_guard<std::mutex> guard(lock);
    if (loaded) return curl;
    void* library = dlopen(CurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(std::string(CurlLibrary) + " could not be loaded: " + LoaderReason());
    // Filled aside and copied to the static table only when complete, so a failed attempt leaves
    // nothing half set and the next mail starts afresh.
    TCurl found{};
    std::string missing;
    auto find = [&](auto& function, const char* name) {
        // decltype casts the untyped address to the member's own signature, so each lookup depends
        // on the name matching the field it fills.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        // Only the first reason is kept, though the remaining lookups still run.
        if (!function && missing.empty()) missing = LoaderReason();
    };
    find(found.GlobalInit, "curl_global_init");
    find(found.EasyInit, "curl_easy_init");
    find(found.EasySetopt, "curl_easy_setopt");
    find(found.EasyPerform, "curl_easy_perform");
    find(found.EasyCleanup, "curl_easy_cleanup");
    find(found.EasyStrerror, "curl_easy_strerror");
    find(found.SlistAppend, "curl_slist_append");
    find(found.SlistFreeAll, "curl_slist_free_all");
    if (!missing.empty()) {
        dlclose(library);
        throw std::runtime_error(std::string(CurlLibrary) + " could not be loaded: " + missing);
    }
    // Runs once under the lock and before any handle exists; otherwise the first EasyInit would do
    // it implicitly, outside the lock.
    found.GlobalInit(CURL_GLOBAL_DEFAULT);
    curl = found;
    // From here on the table is not written again, so callers may use the returned reference
    // without the lock.
    loaded = true;
    return curl;
}

// Read position in a text owned by Send; the text must outlive the transfer.
struct TUpload {
    const std::string* Text;
    size_t Pos = 0;
};

// Hands libcurl the next piece, at most size * count bytes. With 100 bytes of text and room for
// 64, the calls return 64, 36 and then 0, which tells libcurl that the upload is complete.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<TUpload*>(user);
    size_t room = size * count;
    size_t left = upload->Text->size() - upload->Pos;
    size_t n = left < room ? left : room;
    std::memcpy(buffer, upload->Text->data() + upload->Pos, n);
    upload->Pos += n;
    return n;
}

std::string Scrub(std::string text, const std::string& secret) {
    // Without a password there is nothing to mask, and an empty search text is never passed on.
    if (secret.empty()) return text;
    return StringReplaceAll(text, secret, "********");
}

}  // namespace

std::string MailDateNow() {
    // Fixed English names, because the mail date format requires them whatever the locale.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    // Seconds east of UTC become minutes. The sign is taken off first so that division and
    // remainder stay positive: -12600 gives -210, then '-' and 210, printed as "-0330".
    long offset = local.tm_gmtoff / 60;
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[local.tm_wday], local.tm_mday, months[local.tm_mon],
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, sign,
                  offset / 60, offset % 60);
    return text;
}

std::string ComposeMail(const TMailMessage& m) {
    std::string out;
    out += "Date: " + HeaderValue(m.Date.empty() ? MailDateNow() : m.Date) + "\r\n";
    out += "From: " + QuotedName(m.FromName) + " <" + AngleFree(m.FromAddress) + ">\r\n";
    out += "To: <" + AngleFree(m.ToAddress) + ">\r\n";
    out += "Subject: " + HeaderValue(m.Subject) + "\r\n";
    out += "Message-ID: <" + AngleFree(m.MessageId) + ">\r\n";
    if (!m.MailAgent.empty()) out += "X-Mailer: " + HeaderValue(m.MailAgent) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=ISO-8859-1\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n";
    // This empty line ends the headers; anything added after it would become body text.
    out += "\r\n";
    for (const std::string& line : SplitLines(m.Body)) out += line + "\r\n";
    return out;
}

TCurlMailTransport::TCurlMailTransport(TScannerMailSettings settings)
    : FSettings(std::move(settings)) {}

std::string TCurlMailTransport::Url() const {
    // Only implicit TLS changes the scheme. STARTTLS begins as plain smtp and is upgraded by an
    // option in Send.
    std::string scheme = FSettings.Security == msImplicitTls ? "smtps://" : "smtp://";
    return scheme + FSettings.Server + ":" + std::to_string(FSettings.Port);
}

void TCurlMailTransport::Send(const TMailMessage& message) {
    // Both settings are checked before Curl is called, so an unconfigured station gets this
    // message without loading the library.
    if (Trim(FSettings.Server).empty())
        throw std::runtime_error("No mail server is set in the scanner settings.");
    if (Trim(FSettings.RecipientAddress).empty())
        throw std::runtime_error("No mail recipient is set in the scanner settings.");
    const TCurl& api = Curl();
    CURL* curl = api.EasyInit();
    if (!curl) throw std::runtime_error("The mail client could not be started.");
    std::string text = ComposeMail(message);
    TUpload upload{&text};
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    std::string from = "<" + AngleFree(message.FromAddress) + ">";
    curl_slist* recipients = api.SlistAppend(nullptr, ("<" + AngleFree(message.ToAddress) + ">").c_str());

    // libcurl copies string options, so the temporary may go. It does not copy the recipient list,
    // the upload state or the error buffer, which must stay valid until EasyPerform returns.
    api.EasySetopt(curl, CURLOPT_URL, Url().c_str());
    api.EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail if the connection cannot be upgraded, instead of
    // continuing unencrypted.
    if (FSettings.Security == msStartTls) api.EasySetopt(curl, CURLOPT_USE_SSL, (long)CURLUSESSL_ALL);
    if (!FSettings.UserName.empty()) {
        api.EasySetopt(curl, CURLOPT_USERNAME, FSettings.UserName.c_str());
        api.EasySetopt(curl, CURLOPT_PASSWORD, FSettings.Password.c_str());
    }
    api.EasySetopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    api.EasySetopt(curl, CURLOPT_MAIL_RCPT, recipients);
    api.EasySetopt(curl, CURLOPT_READFUNCTION, ReadUpload);
    api.EasySetopt(curl, CURLOPT_READDATA, &upload);
    // EasySetopt is variadic and reads numeric options as long, hence 1L and the casts; a plain
    // int could be misread.
    api.EasySetopt(curl, CURLOPT_UPLOAD, 1L);
    api.EasySetopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    api.EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.EasySetopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // Limits the whole transfer, connecting included; libcurl takes 0 as no limit.
    api.EasySetopt(curl, CURLOPT_TIMEOUT, static_cast<long>(FSettings.TimeOutSeconds));
    CURLcode rc = api.EasyPerform(curl);
    // The list and handle are released before the result is examined, so the throw below leaks
    // neither.
    api.SlistFreeAll(recipients);
    api.EasyCleanup(curl);
    if (rc != CURLE_OK) {
        // The buffer holds the specific reason if libcurl wrote one; otherwise the general text
        // for the code is used.
        std::string detail = errorBuffer[0] ? errorBuffer : api.EasyStrerror(rc);
        throw std::runtime_error(
            Scrub("Sending the mail through " + FSettings.Server + " failed: " + detail,
                  FSettings.Password));
    }
}

void TMemoryMailTransport::Send(const TMailMessage& message) {
    // A simulated failure records nothing in Sent.
    if (!FailWith.empty()) throw std::runtime_error(FailWith);
    Sent.push_back(message);
}
