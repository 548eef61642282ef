// The firmware update's flashing step: what it refuses before talking, the boot
// loader wake-up, and the outside programmer run with its argument list.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/link/ScriptedLoggerPort.h"
#include "visit/FirmwareUpdate.h"
#include "visit/SiteVisitController.h"

namespace fs = std::filesystem;

namespace {

// Only errors are kept. Warnings and plain information are dropped, so the tests' counts and
// comparisons of Errors concern refusals and failures alone.
class TRecordingMessages : public TMessageSink {
public:
    void DisplayError(const std::string& t) override { Errors.push_back(t); }
    void DisplayWarning(const std::string&) override {}
    void DisplayInfo(const std::string&) override {}
    std::vector<std::string> Errors;
};

// Joins a real updater to a scripted port and a real child process. Port records what is written
// and plays the boot loader's answers, while the programmer is a shell script in Folder. The
// updater reports into Messages, which each loop pass clears before it builds a new updater.
class Firmware : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Tests in one process share the name, which works because TearDown removes the folder
        // before the next SetUp.
        Folder = fs::temp_directory_path() / ("orvane-firmware-" + std::to_string(::getpid()));
        fs::create_directories(Folder);
        Image = (Folder / "logger.s19").string();
        // The unnamed stream is destroyed at the end of the statement, so the image is written out
        // and closed before an updater looks for it.
        std::ofstream(Image) << "S00600004844521B\n";
        Logger.Framing().SetPort(&Port);
        Logger.Framing().Initialize();
        Port.Open();
    }
    void TearDown() override { fs::remove_all(Folder); }
    // A programmer that prints its arguments, and writes `error` to its error
    // output when given.
    std::string Programmer(const std::string& error = "") {
        const fs::path p = Folder / "programmer";
        // The script's last command is an echo in both forms, so it ends with status 0 even when
        // it reports an error. A failure can therefore be recognised only by the text on the error
        // output. That text goes into the script unquoted, so keep it to plain words.
        std::ofstream(p) << "#!/bin/sh\necho \"$@\"\n" << (error.empty() ? "" : "echo " + error + " >&2\n");
        // A file made by ofstream has no execute permission, and without it the script could not
        // be started.
        fs::permissions(p, fs::perms::owner_all);
        return p.string();
    }
    TFirmwareUpdater Updater(const std::string& programmer) {
        TFirmwareSettings s;
        s.ProgrammerPath = programmer;
        s.SettleMs = 0;
        return TFirmwareUpdater(Logger, Connection, Prompt, Messages, s);
    }

    fs::path Folder;
    std::string Image;
    // Declared before Logger, whose framing is given a pointer to it. Members are destroyed in
    // reverse order, so the port outlives the logger.
    TScriptedLoggerPort Port;
    TLoggerHWInterface Logger;
    TVisitConnection Connection;
    TPolicyPrompt Prompt;
    TRecordingMessages Messages;
};

TEST_F(Firmware, RefusedBeforeAnythingIsSent) {
    struct TCase {
        std::string Address, Image, Message;
    } cases[] = {
        {"192.168.1.5:4001", "", "A direct connection to the data logger is required to upgrade it s firmware."},
        {"COM", "", "A direct connection to the data logger is required to upgrade it s firmware."},
        {"COM3x", "", "A direct connection to the data logger is required to upgrade it s firmware."},
        {" COM3 ", "missing.s19",
         "The firmware file missing.s19 could not be found. Please select a different firmware image and try again."},
    };
    for (const auto& c : cases) {
        Messages.Errors.clear();
        TFirmwareUpdater u = Updater(Programmer());
        u.AddressText = c.Address;
        // An empty Image stands for the file that exists, which leaves the address as the only
        // reason to refuse. The last case turns this round: " COM3 " passes the address check
        // despite its blanks, and the missing file is reported.
        u.FirmwareFileName = c.Image.empty() ? Image : c.Image;
        EXPECT_FALSE(u.UpdateLoggerFirmware(30, 40, false));
        ASSERT_EQ(Messages.Errors.size(), 1u) << c.Address;
        EXPECT_EQ(Messages.Errors[0], c.Message);
    }
    // The port is shared by all the cases, so this one check after the loop covers every refusal.
    EXPECT_TRUE(Port.AllWritten().empty());
}

TEST_F(Firmware, BootLoaderThenProgrammer) {
    struct TCase {
        std::string Answers;  // first byte of each wake-up answer
        std::string ProgrammerError;
        bool Ok;
        size_t WakeUps;
    } cases[] = {
        {"x*", "", true, 2},
        {"*", "", true, 1},
        {"*", "verify failed", false, 1},
        {"xxxx", "", false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answers);
        Messages.Errors.clear();
        size_t wakeUps = 0;
        // The responder holds references to this pass's counter and case, so it has to be set anew
        // in each pass. It returns a value, which rules out ASSERT macros inside it; a wrong
        // wake-up is noted by EXPECT and still answered.
        Port.Responder = [&](const TBytes& w) -> std::optional<TBytes> {
            EXPECT_EQ(w, (TBytes{0xCA, 0xCA}));
            // The index stops at the last character, which is then repeated. "x*" answers x to
            // wake-up 0 and * to wake-up 1, giving two in all. "xxxx" never yields a *, so the
            // count of four shows the updater giving up by itself.
            const char a = c.Answers[std::min(wakeUps, c.Answers.size() - 1)];
            ++wakeUps;
            return TBytes{uint8_t(a)};
        };
        TFirmwareUpdater u = Updater(Programmer(c.ProgrammerError));
        u.AddressText = "COM3";
        u.FirmwareFileName = Image;
        EXPECT_EQ(u.UpdateLoggerFirmware(30, 40, false), c.Ok);
        EXPECT_EQ(wakeUps, c.WakeUps);
        // Without a * among the answers the programmer must not be run at all, hence the empty
        // Output.
        if (c.Answers.find('*') == std::string::npos) {
            EXPECT_EQ(Messages.Errors, std::vector<std::string>{
                                           "The update firmware command cound not be sent to the datalogger."});
            EXPECT_EQ(u.Output, "");
        } else {
            // The first line is the script's echo of its arguments. If Output had no line break,
            // find would give npos, npos + 1 wraps to 0, and the comparison would fail on an empty
            // string instead of throwing.
            EXPECT_EQ(u.Output.substr(0, u.Output.find('\n') + 1), "COM3! 115200 " + Image + "\n");
            if (!c.ProgrammerError.empty()) {
                EXPECT_NE(u.Output.find(c.ProgrammerError), std::string::npos);
            }
        }
    }
}

}  // namespace
