/*
 * Runs the built orvane-cli as a separate process and checks its exit status, its output and the
 * files it leaves behind. Tests work in a TScratchFolder of their own, and unpacking gets its
 * program folder, home and temporary folder inside it, so the registry in projects.ini is a
 * private one. Cli passes a command line to the shell with paths quoted by Q, and takes standard
 * output from the pipe and standard error from a file. The interrupt test uses RunAndInterruptWhen
 * instead, as it has to signal the program while it works.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fstream>
#include <random>

#include "support/ScratchFolder.h"
#include "ZipFixtures.h"
#include "support/InterruptedRun.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

namespace {

const std::string kCli = ORVANE_BIN_DIR "/orvane-cli";
const std::string kData = ORVANE_TEST_DATA "/projects/";

// Status holds the exit code, or -1 when there is none to report.
struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// Runs orvane-cli with `args` (already quoted) and an optional environment prefix.
TRun Cli(const std::string& args, const TScratchFolder& dir, const std::string& env = "") {
    // popen hands back one stream only, so standard error goes to a file, which the next run in
    // the same folder overwrites. Tests that compare complete listings therefore look at a
    // subfolder.
    const std::string err = (dir / "stderr.txt").string();
    // The shell parses this line, so env must be assignments such as NAME='value' and args must be
    // quoted by the caller.
    const std::string cmd = env + " '" + kCli + "' " + args + " 2>'" + err + "'";
    TRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
    // pclose returns a wait status, not the exit code, so the code has to be taken out of it.
    const int status = ::pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose, when the program has ended and its error text is complete.
    TryReadFileText(err, r.Err);
    return r;
}

// Single quotes keep blanks, backslashes and line breaks as they are, and turn an empty text into
// an empty argument instead of none. The text itself must not contain a single quote.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// The environment of an unpack: its own program folder and home.
std::string HomeEnv(const TScratchFolder& dir) {
    return "ORVANE_HOME=" + Q(dir / "home") + " HOME=" + Q(dir.Path()) + " TMPDIR=" + Q(dir.Path());
}

// Names of every file and folder under `root`, relative.
std::vector<std::string> Listing(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        names.push_back(e.path().lexically_relative(root).generic_string());
    // Folders are walked in no fixed order; sorting lets callers compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// The first line break must also be the last character. For empty text both sides of the second
// check would be npos and agree, so the first check is the one that catches a silent failure.
void ExpectOneLine(const std::string& err, const std::string& what) {
    EXPECT_FALSE(err.empty()) << what;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << what << ": " << err;
}

}  // namespace

class CliProjects : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so a build without the tool
        // does not fail here.
        if (!fs::exists(kCli)) GTEST_SKIP() << "orvane-cli is not built";
    }
};

TEST_F(CliProjects, SiteInfoAndExtract) {
    TScratchFolder dir;
    TRun r = Cli("site info " + Q(kData + "every_member.lsf"), dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Fragments of the JSON are looked for, so the order of the members does not matter. The clock
    // and the second monitor header are compared by their beginning only. Backslashes are doubled
    // once for JSON and once more for C++.
    for (const char* part :
         {"\"Version\":2", "\"ButtonDown\":\"Monitor\"", "\"GraphFileType\":\"MIN\"",
          "\"Raw\":{\"Name\":\"C:\\\\proj\\\\RAW\\\\Site_007.raw\",\"Size\":768}",
          "\"Max\":{\"Name\":\"\",\"Size\":0}", "\"Clock\":\"18010506", "\"SecondMonitorHeader\":\"ABAB"})
        EXPECT_NE(r.Out.find(part), std::string::npos) << part << "\n" << r.Out;
    EXPECT_EQ(r.Out.find('\n'), r.Out.size() - 1);  // one JSON object on one line

    r = Cli("site extract " + Q(kData + "every_member.lsf") + " --out-dir " + Q(dir / "out"), dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The output name is the last part of the Windows path stored in the site file, and the size
    // is the one that info reported.
    EXPECT_EQ(ReadFileBytes(dir / "out/Site_007.raw").size(), 768u);
    EXPECT_EQ(ReadFileText(dir / "out/Site_007.min"), "min");
    EXPECT_EQ(ReadFileText(dir / "out/Bridge.dat"), "1\r\n2\r\n3\r\n");
    EXPECT_FALSE(fs::exists(dir / "out/every_member.sen"));  // empty members are skipped

    // Failures: non-zero with one line on standard error.
    const fs::path broken = dir.Write("broken.lsf", "[RAW File]\r\nFile=XYZ\r\n");
    // A malformed file, a missing file, a missing argument and an unknown subcommand.
    for (const std::string& args : {"site info " + Q(broken), "site info " + Q(dir / "none.lsf"),
                                    std::string("site info"), std::string("site frobnicate x")}) {
        r = Cli(args, dir);
        EXPECT_NE(r.Status, 0) << args;
        EXPECT_FALSE(r.Err.empty()) << args;
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << args << ": " << r.Err;
    }
}

TEST_F(CliProjects, PackThenUnpackRegistersAndActivates) {
    TScratchFolder dir;
    dir.Write("Creek/Creek.ini", "[Direct Communications]\r\nBaud Rate=9600\r\n");
    dir.Write("Creek/RAW/a.raw", "raw data");
    TRun r = Cli("project pack " + Q(dir / "Creek") + " --out " + Q(dir / "Creek.ppf"), dir);
    ASSERT_EQ(r.Status, 0) << r.Err;

    const std::string env = "ORVANE_HOME=" + Q(dir / "home") + " HOME=" + Q(dir.Path()) +
                            " TMPDIR=" + Q(dir.Path());
    // The name differs from both the archive and the target folder, so the registry entry checked
    // below can only come from --name.
    r = Cli("project unpack " + Q(dir / "Creek.ppf") + " --into " + Q(dir / "Copy") + " --name Brook",
            dir, env);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileText(dir / "Copy/RAW/a.raw"), "raw data");
    // The packed project had no SITE folder; unpacking creates it.
    EXPECT_TRUE(fs::is_directory(dir / "Copy/SITE"));
    // The registry keeps a section for the project with its path, and a separate section that
    // names the active project.
    const TIniFile ini((dir / "home/projects.ini").string());
    EXPECT_EQ(ini.ReadString("Brook", "Path", ""), (dir / "Copy").string());
    EXPECT_EQ(ini.ReadString("Current Active Project", "Name", ""), "Brook");

    // A hostile archive is refused and nothing lands outside.
    fs::create_directories(dir / "Evil/in");
    r = Cli("project unpack " + Q(kData + "hostile_dotdot.ppf") + " --into " + Q(dir / "Evil/in"), dir, env);
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Err.find("outside"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(dir / "Evil/escaped.txt"));
    // Without --name the project would be registered under the archive's file name, so that is the
    // section to look for.
    EXPECT_EQ(TIniFile((dir / "home/projects.ini").string()).ReadString("hostile_dotdot", "Path", ""), "");

    r = Cli("project pack " + Q(dir / "Missing") + " --out " + Q(dir / "m.ppf"), dir);
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Err.find("does not exist"), std::string::npos) << r.Err;
}

TEST_F(CliProjects, PackLeavesOtherFilesOfTheOutputFolderAlone) {
    TScratchFolder dir;
    dir.Write("Creek/Creek.ini", "[Direct Communications]\r\nBaud Rate=9600\r\n");
    // A temp.zip stands both in the project and in the output folder, so a packer that used this
    // name for its own temporary file would destroy one of them.
    dir.Write("Creek/temp.zip", "a file of the project");
    dir.Write("out/temp.zip", "a file of the user");
    // A folder with an archive's name, used at the end to make a pack fail.
    fs::create_directories(dir / "out/folder.ppf");

    TRun r = Cli("project pack " + Q(dir / "Creek") + " --out " + Q(dir / "out/Creek.ppf"), dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileText(dir / "out/temp.zip"), "a file of the user");
    // The complete listing shows that no temporary file stayed beside the archive.
    EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"Creek.ppf", "folder.ppf", "temp.zip"}));

    // Packed into its own folder: the project's own temp.zip stays and is packed.
    r = Cli("project pack " + Q(dir / "Creek") + " --out " + Q(dir / "Creek/Creek.ppf"), dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileText(dir / "Creek/temp.zip"), "a file of the project");
    EXPECT_EQ(Listing(dir / "Creek"), (std::vector<std::string>{"Creek.ini", "Creek.ppf", "temp.zip"}));
    // The target may exist already, as long as unpacking can use it.
    fs::create_directories(dir / "copy");
    r = Cli("project unpack " + Q(dir / "Creek/Creek.ppf") + " --into " + Q(dir / "copy"), dir,
            HomeEnv(dir));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileText(dir / "copy/temp.zip"), "a file of the project");

    // A failed pack (the chosen name is a folder) leaves no temporary behind.
    r = Cli("project pack " + Q(dir / "Creek") + " --out " + Q(dir / "out/folder.ppf"), dir);
    EXPECT_NE(r.Status, 0);
    ExpectOneLine(r.Err, "pack onto a folder");
    // The same three names as after the good pack, so the failure neither added nor removed
    // anything.
    EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"Creek.ppf", "folder.ppf", "temp.zip"}));
}

TEST_F(CliProjects, UnpackRefusesNamesThatAreNotOneFolderName) {
    TScratchFolder dir;
    dir.Write("Creek/Creek.ini", "[Direct Communications]\r\nBaud Rate=9600\r\n");
    ASSERT_EQ(Cli("project pack " + Q(dir / "Creek") + " --out " + Q(dir / "Creek.ppf"), dir).Status, 0);
    const std::string env = HomeEnv(dir);
    fs::create_directories(dir / "a/b");
    // One good unpack comes first, so that projects.ini exists and its text can serve as the
    // reference for the refusals. The target is two levels deep, which keeps even ../../escaped
    // inside the scratch folder.
    TRun r = Cli("project unpack " + Q(dir / "Creek.ppf") + " --into " + Q(dir / "a/b/Good"), dir, env);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string registry = ReadFileText(dir / "home/projects.ini");

    const std::string absolute = (dir / "a/abs-escaped").string();
    struct Case {
        std::string Name;  // "--name" argument, or the archive's file name when Archive is set
        bool Archive = false;
    };
    // Separators of both kinds, the dot names, an empty name and control characters. A line break
    // matters because the name becomes a section title in projects.ini: what follows it would be
    // read as a section [Evil] of its own. The last case brings such a name in through the
    // archive's file name.
    const Case cases[] = {
        {"../../escaped"}, {"../escaped"}, {absolute}, {"sub/escaped"}, {"sub\\escaped"},
        {".."}, {"."}, {""}, {"x\n[Evil]\nPath=/tmp"}, {"x\r[Evil]"}, {"tab\there"},
        {std::string("bell\x07")}, {"Bad\n[Evil]", true},
    };
    for (const Case& c : cases) {
        std::string args;
        if (c.Archive) {
            const fs::path copy = dir / (c.Name + ".ppf");
            fs::copy_file(dir / "Creek.ppf", copy);
            args = "project unpack " + Q(copy) + " --into " + Q(dir / "a/b/Into");
        } else {
            args = "project unpack " + Q(dir / "Creek.ppf") + " --into " + Q(dir / "a/b/Into") +
                   " --name " + Q(c.Name);
        }
        r = Cli(args, dir, env);
        EXPECT_NE(r.Status, 0) << c.Name;
        ExpectOneLine(r.Err, c.Name);
        // The registry must be unchanged to the byte, which also rules out a half-written entry.
        EXPECT_EQ(ReadFileText(dir / "home/projects.ini"), registry) << c.Name;
        EXPECT_FALSE(fs::exists(absolute + ".ini")) << c.Name;
        EXPECT_FALSE(fs::exists(absolute)) << c.Name;
        EXPECT_FALSE(fs::exists(dir / "a/b/Into")) << c.Name;
        // Searches the whole scratch folder, since a bad name could come out somewhere other than
        // the places checked above.
        for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
            EXPECT_EQ(e.path().filename().string().find("escaped"), std::string::npos)
                << c.Name << ": " << e.path();
        if (c.Archive) fs::remove(dir / (c.Name + ".ppf"));
    }

    // A folder whose name holds a line break cannot be registered either.
    r = Cli("project unpack " + Q(dir / "Creek.ppf") + " --into " + Q(dir / "In\n[Evil]") +
                " --name Fine", dir, env);
    EXPECT_NE(r.Status, 0);
    ExpectOneLine(r.Err, "folder with a line break");
    // Written as a Path value, the folder name would break after In and leave [Evil] on a line of
    // its own.
    EXPECT_FALSE(TIniFile((dir / "home/projects.ini").string()).SectionExists("Evil"));
    EXPECT_FALSE(TIniFile((dir / "home/projects.ini").string()).SectionExists("Fine"));
}

TEST_F(CliProjects, UnpackRefusesArchivesThatInflateTooFar) {
    TScratchFolder dir;
    // 8 << 20 is 8388608 bytes, twice the limit of 4 MB set below.
    const std::string zeros(8 << 20, '\0');  // deflates to a few kilobytes
    MakeZip(dir / "Bomb.ppf", {{"Bomb.ini", ""}, {"RAW/zeros.raw", zeros}});
    const std::string env = HomeEnv(dir);

    // Over the limit of the program folder's settings: refused before anything is written.
    dir.Write("home/registry.ini", "[Packed Projects]\r\nMax Unpacked MB=4\r\n");
    TRun r = Cli("project unpack " + Q(dir / "Bomb.ppf") + " --into " + Q(dir / "Bomb"), dir, env);
    EXPECT_NE(r.Status, 0);
    ExpectOneLine(r.Err, "bomb");
    // The message has to name the setting, so that the user knows which limit was met.
    EXPECT_NE(r.Err.find("Max Unpacked MB"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(dir / "Bomb"));
    EXPECT_FALSE(TIniFile((dir / "home/projects.ini").string()).SectionExists("Bomb"));

    // Under the default limit the same archive unpacks.
    fs::remove(dir / "home/registry.ini");
    r = Cli("project unpack " + Q(dir / "Bomb.ppf") + " --into " + Q(dir / "Bomb"), dir, env);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(fs::file_size(dir / "Bomb/RAW/zeros.raw"), zeros.size());

    // An entry that inflates beyond the size it declares is stopped there, and
    // the entries before it are not left behind.
    MakeZip(dir / "Liar.ppf", {{"Liar.ini", ""}, {"RAW/zeros.raw", zeros}});
    // The entry now claims 1000 bytes, which passes any check of declared sizes, so only counting
    // the bytes while inflating can stop it.
    PatchDeclaredSize(dir / "Liar.ppf", "RAW/zeros.raw", 1000);
    r = Cli("project unpack " + Q(dir / "Liar.ppf") + " --into " + Q(dir / "Liar"), dir, env);
    EXPECT_NE(r.Status, 0);
    ExpectOneLine(r.Err, "liar");
    EXPECT_NE(r.Err.find("declared"), std::string::npos) << r.Err;
    // The target folder itself must be gone, along with Liar.ini, which precedes the bad entry.
    EXPECT_FALSE(fs::exists(dir / "Liar"));
}

TEST_F(CliProjects, CtrlCWhilePackingLeavesNoArchiveAndNoTemporary) {
    TScratchFolder dir;
    // Data that does not compress: packing takes a while.
    std::mt19937 random(7);
    // 24 files of 1 MiB each.
    for (int f = 0; f < 24; ++f) {
        fs::create_directories(dir / "Big/RAW");
        std::ofstream out(dir / ("Big/RAW/site" + std::to_string(f) + ".raw"), std::ios::binary);
        std::string block(1 << 20, '\0');
        for (char& c : block) c = char(random());
        out << block;
    }
    fs::create_directories(dir / "out");
    // The signal is sent once something appears in the output folder, so packing has begun by
    // then. The arguments are given as a list and need no quoting.
    const TInterruptedRun r = RunAndInterruptWhen(
        {kCli, "project", "pack", (dir / "Big").string(), "--out", (dir / "out/Big.ppf").string()},
        {"ORVANE_HOME=" + (dir / "home").string()}, [&] { return !fs::is_empty(dir / "out"); });
    ASSERT_TRUE(r.Interrupted) << "the archive was never started";
    // The program has to catch the signal and exit by itself; being killed by it would leave no
    // chance to clean up.
    ASSERT_TRUE(WIFEXITED(r.Status)) << "ended by signal " << (WIFSIGNALED(r.Status) ? WTERMSIG(r.Status) : 0);
    // 130 is the usual exit code for an interrupt, 128 plus signal number 2. Packing may also
    // finish before the signal arrives, so both endings are accepted.
    if (WEXITSTATUS(r.Status) == 130) {
        EXPECT_TRUE(fs::is_empty(dir / "out"));
    } else {
        // Done before the signal came: the archive and nothing else.
        EXPECT_EQ(WEXITSTATUS(r.Status), 0);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
    }
}
