#pragma once
// The argument reading every orvane-cli command shares: a small table of what
// the command accepts, read in one pass over argv[1..].
//
//   std::string out;
//   TCliArgs args;
//   args.Link(options).Value("--out", out).Positional(options.Address, "more than one address given");
//   if (!args.Parse(argc, argv, error)) ...
//
// Every argument that starts with "-" (and is longer than "-") is an option; it
// must be in the table, else "unknown option --x". An option with a value takes
// the next argument whatever it looks like ("--out needs a value" when there is
// none), or the text after "=" in "--out=FILE". After "--" every argument is
// positional ("-" alone always is). Other arguments fill the positional slots in
// order; one more than there are slots is the slot's own error text. Reading
// stops at the first error.

#include <functional>
#include <string>
#include <vector>

struct TCliLinkOptions;

class TCliArgs {
public:
    // Checks or converts an option's value; returns the error text, "" when fine.
    using TCheck = std::function<std::string(const std::string& value)>;

    // "--name VALUE" into `target`.
    TCliArgs& Value(const std::string& name, std::string& target);
    // "--name VALUE" handed to `check`, which stores it or says what is wrong.
    TCliArgs& Value(const std::string& name, TCheck check);
    // "--name" alone sets `target`.
    TCliArgs& Flag(const std::string& name, bool& target);
    // The next word that is no option; `tooMany` is the error for a word after the
    // last slot (the last slot's text counts).
    TCliArgs& Positional(std::string& target, const std::string& tooMany);
    // The options every logger command accepts: --gen 1|2, --baud N, --settings
    // FILE, --modem DEVICE, --project DIR.
    TCliArgs& Link(TCliLinkOptions& options);

    // False with `error` set at the first argument that does not fit.
    bool Parse(int argc, char** argv, std::string& error) const;

private:
    struct TOption {
        std::string Name;
        bool TakesValue = false;
        TCheck Check;              // with a value
        bool* FlagTarget = nullptr;  // without
    };
    struct TSlot {
        std::string* Target;
        std::string TooMany;
    };
    std::vector<TOption> FOptions;
    std::vector<TSlot> FSlots;
};

// True when any argument before "--" is --help or -h.
bool WantsHelp(int argc, char** argv);
