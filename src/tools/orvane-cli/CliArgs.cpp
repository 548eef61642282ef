/*
 * Collects the accepted options and positional slots through chained calls, then fills the
 * caller's variables in one pass over the command line. The table keeps raw pointers to those
 * variables, so they must outlive the Parse call. Values go through a check function that stores
 * them or returns an error text, while flags and slots are written directly. Variables filled
 * before a failing argument keep their new values.
 */
#include "CliArgs.h"

#include <cstring>

#include "CliLoggerSession.h"
#include "util/NumberText.h"

TCliArgs& TCliArgs::Value(const std::string& name, std::string& target) {
    std::string* t = &target;
    return Value(name, [t](const std::string& v) {
        *t = v;
        return std::string();
    });
}

TCliArgs& TCliArgs::Value(const std::string& name, TCheck check) {
    FOptions.push_back({name, true, std::move(check), nullptr});
    return *this;
}

TCliArgs& TCliArgs::Flag(const std::string& name, bool& target) {
    FOptions.push_back({name, false, {}, &target});
    return *this;
}

TCliArgs& TCliArgs::Positional(std::string& target, const std::string& tooMany) {
    FSlots.push_back({&target, tooMany});
    return *this;
}

TCliArgs& TCliArgs::Link(TCliLinkOptions& o) {
    TCliLinkOptions* options = &o;
    Value("--gen", [options](const std::string& v) -> std::string {
        // This test leaves just "1" or "2", which is what makes the single-digit conversion below
        // correct: '2' - '0' is 2.
        if (v != "1" && v != "2") return "--gen is 1 or 2, not " + v;
        options->Generation = v[0] - '0';
        return {};
    });
    Value("--baud", [options](const std::string& v) -> std::string {
        int baud = 0;
        if (!TryStrToInt(v, baud) || baud < 50 || baud > 4000000) return "--baud is no baud rate: " + v;
        options->BaudRate = baud;
        return {};
    });
    Value("--settings", o.Settings);
    Value("--modem", o.Modem);
    return Value("--project", o.Project);
}

bool TCliArgs::Parse(int argc, char** argv, std::string& error) const {
    size_t slot = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // "--name=value" is "--name value".
            const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
            // Without a split, equals is npos and substr takes the whole argument. "--out=a=b"
            // splits at the first "=" into "--out" and "a=b"; "-x=1" has one dash and is looked up
            // whole.
            const std::string name = arg.substr(0, equals);
            const TOption* option = nullptr;
            // The search runs to the end of the table, so the later of two entries with the same
            // name wins.
            for (const TOption& o : FOptions)
                if (o.Name == name) option = &o;
            if (!option) {
                error = "unknown option " + name;
                return false;
            }
            if (!option->TakesValue) {
                if (equals != std::string::npos) {
                    error = name + " takes no value";
                    return false;
                }
                *option->FlagTarget = true;
                continue;
            }
            if (equals != std::string::npos) {
                error = option->Check(arg.substr(equals + 1));
            } else {
                if (i + 1 >= argc) {
                    error = arg + " needs a value";
                    return false;
                }
                // Advancing i consumes the value, so the loop does not read it again as an option
                // or a positional word.
                error = option->Check(argv[++i]);
            }
            if (!error.empty()) return false;
        } else if (slot < FSlots.size()) {
            *FSlots[slot++].Target = arg;
        } else {
            error = FSlots.empty() ? "unexpected argument " + arg : FSlots.back().TooMany;
            return false;
        }
    }
    return true;
}

// This scan does not consult the option table, so --help counts even where it stands as another
// option's value.
bool WantsHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--")) return false;
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return true;
    }
    return false;
}
