#pragma once
// The message operations through which every operation reports to the user:
// DisplayError, DisplayWarning, DisplayInfo (one text, the first sentence of the
// message) and DisplayComError for a failed logger conversation. The window shows
// boxes; the scanner logs and mails; the command-line front end writes to
// standard error; a project with SuppressAllMessages says nothing at all.

#include <functional>
#include <iosfwd>
#include <string>

class TApplicationState;

class TMessageSink {
public:
    virtual ~TMessageSink() = default;
    virtual void DisplayError(const std::string& text) = 0;
    virtual void DisplayWarning(const std::string& text) = 0;
    virtual void DisplayInfo(const std::string& text) = 0;
    // The interactive recovery of a failed conversation belongs to the window;
    // every other form treats it as an error.
    virtual void DisplayComError(const std::string& text) { DisplayError(text); }
};

// Says nothing.
class TSilentMessageSink : public TMessageSink {
public:
    void DisplayError(const std::string&) override {}
    void DisplayWarning(const std::string&) override {}
    void DisplayInfo(const std::string&) override {}
    void DisplayComError(const std::string&) override {}
};

// Passes every message on unless `suppressed` says the open project's
// SuppressAllMessages option is on at the time of the message.
class TSuppressibleMessageSink : public TMessageSink {
public:
    TSuppressibleMessageSink(TMessageSink& inner, std::function<bool()> suppressed);
    void DisplayError(const std::string& text) override;
    void DisplayWarning(const std::string& text) override;
    void DisplayInfo(const std::string& text) override;
    void DisplayComError(const std::string& text) override;

private:
    TMessageSink& FInner;
    std::function<bool()> FSuppressed;
};

// "Error: text", "Warning: text", "Information: text", one line each.
class TCommandLineMessageSink : public TMessageSink {
public:
    explicit TCommandLineMessageSink(std::ostream& out);  // usually std::cerr
    void DisplayError(const std::string& text) override;
    void DisplayWarning(const std::string& text) override;
    void DisplayInfo(const std::string& text) override;

private:
    std::ostream& FOut;
};

// Sends each message to the scanner form while the program is in scanner mode
// and to the normal form otherwise.
class TModeMessageSink : public TMessageSink {
public:
    TModeMessageSink(const TApplicationState& state, TMessageSink& normal, TMessageSink& scanner);
    void DisplayError(const std::string& text) override;
    void DisplayWarning(const std::string& text) override;
    void DisplayInfo(const std::string& text) override;
    void DisplayComError(const std::string& text) override;

private:
    TMessageSink& Current() const;
    const TApplicationState& FState;
    TMessageSink& FNormal;
    TMessageSink& FScanner;
};
