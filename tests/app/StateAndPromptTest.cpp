// The private temporary folder, the policy answers of unattended runs and the
// scanner settings file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "interaction/ApplicationState.h"
#include "interaction/PromptInterface.h"
#include "app/ScannerSettings.h"
#include "util/FileUtils.h"

namespace fs = std::filesystem;

// TMPDIR belongs to the whole process, so the test points it at a folder of its own and puts it
// back at the end for the tests that follow.
TEST(TempDir, PrivateFolderWithTrailingSeparatorAndNoSquatting) {
    // The process id keeps runs side by side apart, and removing the folder first clears what an
    // earlier run with the same id may have left.
    fs::path base = fs::temp_directory_path() / ("orvane-tmpbase-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards old serves only to
    // tell whether the variable was set at all.
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", base.c_str(), 1);

    // Someone made the usual name a link to a folder of theirs: a fresh folder is used.
    fs::create_directories(base / "elsewhere");
    // The link takes the name built from the user id, so a TempDir that accepted any existing
    // entry would end up in "elsewhere".
    fs::create_directory_symlink(base / "elsewhere", base / ("orvane-" + std::to_string(::getuid())));
    std::string dir = TempDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(dir.rfind((base / "orvane-").string(), 0), 0u) << dir;
    // The trailing separator is cut off first, since a path ending in "/" is resolved through a
    // link and would never be reported as one.
    EXPECT_FALSE(fs::is_symlink(dir.substr(0, dir.size() - 1)));
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: everything for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(TempDir(), dir);  // the same folder for the whole run

    // An unset variable is removed again rather than set to an empty text, which would be a
    // different state.
    if (old) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    fs::remove_all(base);
}

TEST(PolicyPrompt, AnswersByPolicyAndReportsEachQuestion) {
    TPolicyPrompt prompt;
    std::vector<std::string> told;
    prompt.SetListener([&](const std::string& q, const std::string& a) { told.push_back(q + " -> " + a); });
    // Retries and risks are answered no even where the default is yes; replacing a file and plain
    // yes/no questions follow the default.
    struct {
        TQuestionKind Kind;
        bool Default;
        bool Answer;
    } cases[] = {
        {qkRetry, true, false},       {qkConfirmRisk, true, false}, {qkReplaceFile, true, true},
        {qkReplaceFile, false, false}, {qkYesNo, true, true},       {qkYesNo, false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(prompt.AskYesNo({c.Kind, "Q", c.Default}), c.Answer);
    // Checked before the file name requests, so the count covers just the six yes/no questions
    // above.
    EXPECT_EQ(told.size(), 6u);
    EXPECT_EQ(told[0], "Q -> No");

    TFileNameRequest save{"Save processed file", "Processed Data File (*.prn) |*.prn|", "/p/TXT", "site.prn"};
    // No one is there to choose a name, so the answer is the proposed folder and name joined.
    // Without a default name there is nothing to join and the request counts as cancelled.
    EXPECT_EQ(prompt.AskSaveFileName(save), std::optional<std::string>("/p/TXT/site.prn"));
    save.DefaultName = "";
    EXPECT_EQ(prompt.AskSaveFileName(save), std::nullopt);
    EXPECT_EQ(prompt.AskOpenFileName(save), std::nullopt);
}

// The answers set for a whole run: yes or no for every yes/no question, retries
// answered yes only a few times in a row, risks never confirmed by the setting.
TEST(PolicyPrompt, AnswersSetForTheRun) {
    struct {
        TAnswerPolicy Answers;
        TQuestionKind Kind;
        bool Default;
        bool Answer;
    } cases[] = {
        {apYes, qkYesNo, false, true},        {apYes, qkReplaceFile, false, true},
        {apYes, qkConfirmRisk, true, false},  {apNo, qkYesNo, true, false},
        {apNo, qkReplaceFile, true, false},   {apNo, qkRetry, true, false},
        {apDefault, qkYesNo, true, true},     {apDefault, qkRetry, true, false},
    };
    for (const auto& c : cases) {
        // A new prompt for each case, so a retry count from one case cannot alter the answer in
        // the next.
        TPolicyPrompt prompt;
        prompt.SetAnswers(c.Answers);
        EXPECT_EQ(prompt.AskYesNo({c.Kind, "Q", c.Default}), c.Answer) << c.Answers << " " << c.Kind;
    }
    TPolicyPrompt prompt;
    prompt.SetAnswers(apYes);
    // Uses up the whole allowance of yes answers. The next retry gets a no, which ends an endless
    // retry loop in an unattended run, and that no restarts the count.
    for (int i = 0; i < TPolicyPrompt::MaxRetriesAnsweredYes; ++i)
        EXPECT_TRUE(prompt.AskYesNo({qkRetry, "Try again?", false})) << i;
    EXPECT_FALSE(prompt.AskYesNo({qkRetry, "Try again?", false}));
    // After a no the count starts again.
    EXPECT_TRUE(prompt.AskYesNo({qkRetry, "Try again?", false}));
}

TEST(ScannerSettings, RoundTripInAPrivateFile) {
    fs::path dir = fs::temp_directory_path() / ("orvane-scanset-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string file = (dir / "scanner.ini").string();

    std::string warning;
    // The file does not exist yet: loading gives the defaults and no warning, so a first start is
    // not treated as an error.
    TScannerSettings defaults = LoadScannerSettings(file, &warning);
    EXPECT_EQ(defaults, DefaultScannerSettings());
    EXPECT_EQ(defaults.Mail.MailAgent, "VestrelScannerSystem");
    EXPECT_EQ(defaults.Mail.Security, msStartTls);
    EXPECT_EQ(warning, "");

    TScannerSettings s;
    s.ScannerFolder = "/srv/scanner";  // the separator is added
    s.Mail.Server = "smtp.example.org";
    s.Mail.Port = 465;
    s.Mail.Security = msImplicitTls;
    s.Mail.UserName = "station";
    s.Mail.Password = "s3cret-pw";
    s.Mail.SenderAddress = "scanner@example.org";
    s.Mail.RecipientAddress = "ops@example.org";
    // Saving starts from a file with a foreign section and mode 0644, so the checks below show
    // that other sections are kept and that the permissions are narrowed to 0600.
    WriteFileAtomic(file, "[Other]\r\nKeep=1\r\n");
    ::chmod(file.c_str(), 0644);
    SaveScannerSettings(file, s);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFileText(file).find("Keep=1"), std::string::npos);

    TScannerSettings back = LoadScannerSettings(file, &warning);
    // The expected value takes on the separator added to the folder; every other field, the
    // password included, must come back unchanged.
    s.ScannerFolder = "/srv/scanner/";
    EXPECT_EQ(back, s);
    EXPECT_EQ(warning, "");

    ::chmod(file.c_str(), 0644);
    // Opening the file to others again brings the warning, and the warning itself must not quote
    // the password.
    LoadScannerSettings(file, &warning);
    EXPECT_NE(warning.find("can be read by other users"), std::string::npos);
    EXPECT_EQ(warning.find("s3cret-pw"), std::string::npos);
    fs::remove_all(dir);
}
