#pragma once
// TResult: how a logger or file operation ended, with its reason.
//
//   Code          the operation's result code: 0 is success; logger operations
//                 use the cr* codes of LoggerCommands.h (crOK 0, crCancelled 5,
//                 ...), and a failed file operation or a caught exception gives
//                 rcFailed (-1, the same value as crUnknown).
//   Message       one line for the user saying what went wrong and why
//                 ("Cannot write \"/data/CMT/site.cmt\": No space left on device");
//                 empty on success and where the code says it all.
//   SystemError   the errno of a failed file operation, else 0.
//
// The class is [[nodiscard]]: a result that is dropped is a reason lost.
//
//   TResult r = TryWriteFileAtomic(file, text);
//   if (!r.ok()) messages.DisplayError(r.WithReason("The dump could not be saved."));

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

constexpr int rcOK = 0;
constexpr int rcFailed = -1;

class [[nodiscard]] TResult {
public:
    TResult() = default;
    explicit TResult(int code, std::string message = {}, int systemError = 0)
        : FCode(code), FMessage(std::move(message)), FSystemError(systemError) {}

    // A failed file operation: "<action> \"<file>\": <the system's reason>".
    static TResult FileError(std::string_view action, const std::filesystem::path& file, int systemError) {
        return TResult(rcFailed,
                       std::string(action) + " \"" + file.string() + "\": " + std::strerror(systemError),
                       systemError);
    }
    // A caught exception: its what() is the message.
    static TResult Exception(const char* what) { return TResult(rcFailed, what ? what : ""); }

    bool ok() const { return FCode == rcOK; }
    int Code() const { return FCode; }
    const std::string& Message() const { return FMessage; }
    int SystemError() const { return FSystemError; }
    // True when the operation failed on a file (a write, a rename), not on the link.
    bool IsFileError() const { return FSystemError != 0; }

    // `text` followed by the reason, when there is one: the system's own text
    // stays as it is and the reason comes after it.
    std::string WithReason(std::string_view text) const {
        std::string out(text);
        if (!FMessage.empty()) {
            if (!out.empty()) out += ' ';
            out += FMessage;
        }
        return out;
    }

private:
    int FCode = rcOK;
    std::string FMessage;
    int FSystemError = 0;
};
