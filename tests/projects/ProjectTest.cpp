/*
 * Runs the project manager against real files in a scratch folder and checks what it leaves
 * behind: the registry projects.ini, the project's folders and settings file, and the result of
 * each activation. A test usually prepares folders and files, builds a manager from the fixture's
 * environment and hooks, starts it or changes the project, and then reads the disk and the
 * recorded messages. A second manager on the same fixture plays the part of a restarted program,
 * since just the files connect the two. Persistent failures are produced by putting a directory
 * where a file is expected.
 */
#include <gtest/gtest.h>

#include "processing/LegacyKV4Files.h"
#include "projects/ProjectUnit.h"
#include "settings/ProjectConfigIni.h"
#include "support/ScratchFolder.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

namespace {

// ORVANE_TEST_DATA must be defined by the build as a string literal, because it is joined to the
// text beside it at compile time.
const std::string kData = ORVANE_TEST_DATA "/projects/";

// The environment and hooks a manager needs, with messages and sleeps recorded instead of shown or
// waited for. The hooks capture this, so a copied fixture would still write to the lists of the
// original; pass it by reference or leave it where it is.
struct TFixture {
    TScratchFolder Dir;
    TProjectEnvironment Env;
    std::vector<std::string> Errors, Infos;
    std::vector<int> Sleeps;
    TProjectHooks Hooks;

    TFixture() {
        Env.ProgramFolder = Dir / "program";
        Env.OneLogFolder = Dir / "1log";
        Env.DocumentsFolder = Dir / "docs";
        Env.TempFolder = Dir / "tmp";
        // Named but not created, since the first-start test depends on this folder being absent.
        Env.DefaultProjectFolder = Dir / "Vestrel";
        fs::create_directories(Env.ProgramFolder);
        fs::create_directories(Env.TempFolder);
        Hooks.DisplayError = [this](const std::string& m) { Errors.push_back(m); };
        Hooks.DisplayInfo = [this](const std::string& m) { Infos.push_back(m); };
        Hooks.Confirm = [](const std::string&) { return true; };
        // Keeps the requested times, so that tests can check the waits between attempts while
        // sixty retries run without delay.
        Hooks.Sleep = [this](int ms) { Sleeps.push_back(ms); };
    }
    // Creates the project's folder if needed and returns its path as text, the form in which the
    // registry and the manager take it.
    std::string Project(const std::string& name) {
        fs::create_directories(Dir / name);
        return (Dir / name).string();
    }
};

}  // namespace

TEST(Projects, FirstStartWritesTheDefaultRegistry) {
    TFixture f;
    TProjectManager manager(f.Env, f.Hooks);
    const TActivationResult r = manager.StartUp();
    const std::string path = (f.Dir / "Vestrel").string();
    // The comparison is exact, line ends included. The active project is stored twice: under the
    // fixed section name and under its own.
    EXPECT_EQ(ReadFileText(f.Env.ProjectsIniPath()),
              "[Current Active Project]\r\nName=Vestrel\r\nPath=" + path +
                  "\r\n\r\n[Vestrel]\r\nName=Vestrel\r\nPath=" + path + "\r\n\r\n");
    // The default folder does not exist: the program runs without a project.
    EXPECT_FALSE(r.Activated);
    ASSERT_EQ(f.Errors.size(), 1u);
    EXPECT_EQ(f.Errors[0], path + " could not be found.  Please correct the error or select another project.");
    EXPECT_EQ(manager.ActiveProject, "");
    // Without a project the manager works in the temporary folder, and the caption is the bare
    // program name.
    EXPECT_EQ(manager.ActiveProjectPath, f.Env.TempFolder.string());
    EXPECT_EQ(r.Caption, "Orvane");

    // Once the folder exists the next start activates it.
    fs::create_directories(path);
    f.Errors.clear();
    // Reads the registry written by the first manager. Nothing but the existence of the folder has
    // changed, so that alone decides whether the start activates a project.
    TProjectManager second(f.Env, f.Hooks);
    EXPECT_TRUE(second.StartUp().Activated);
    EXPECT_EQ(second.ActiveProject, "Vestrel");
    EXPECT_TRUE(f.Errors.empty());
}

TEST(Projects, LegacyRegistryIsCopiedOnce) {
    // The older registry is looked for in a sibling folder whose name lacks the last two
    // characters: Tool43 leads to Tool, with or without a final slash. For "ab" the result is an
    // empty path.
    EXPECT_EQ(LegacyProjectsIniPath("/apps/Tool43"), fs::path("/apps/Tool/projects.ini"));
    EXPECT_EQ(LegacyProjectsIniPath("/apps/Tool43/"), fs::path("/apps/Tool/projects.ini"));
    EXPECT_EQ(LegacyProjectsIniPath("/apps/ab/"), fs::path());

    TFixture f;
    // The fixture made "program", not Tool43, so this folder does not exist until the manager puts
    // the copied registry into it.
    f.Env.ProgramFolder = f.Dir / "Tool43";
    const std::string creek = f.Project("Creek");
    f.Dir.Write("Tool/projects.ini", "[Current Active Project]\r\nName=Creek\r\nPath=" + creek +
                                         "\r\n[Creek]\r\nName=Creek\r\nPath=" + creek + "\r\n");
    TProjectManager manager(f.Env, f.Hooks);
    const TActivationResult r = manager.StartUp();
    EXPECT_TRUE(r.Activated) << (f.Errors.empty() ? "" : f.Errors[0]);
    EXPECT_EQ(manager.ActiveProject, "Creek");
    ASSERT_TRUE(fs::exists(f.Dir / "Tool43/projects.ini"));
    // Later changes to the legacy file are not copied again.
    f.Dir.Write("Tool/projects.ini", "[Current Active Project]\r\nName=Other\r\n");
    TProjectManager again(f.Env, f.Hooks);
    // The program folder now has its own registry, and that one wins: the name Other in the older
    // file is not seen.
    again.StartUp();
    EXPECT_EQ(again.ActiveProject, "Creek");
}

TEST(Projects, ActivationBuildsTheProjectAndReadsItsSettings) {
    TFixture f;
    const std::string path = f.Project("Creek");
    // The extension decides where a sample goes: .sen to SEN, .sff to FMT and .PRN to TXT. A .txt
    // file is not copied at all.
    f.Dir.Write("program/Samples/2.5VOLT.sen", "sample sen");
    f.Dir.Write("program/Samples/default8Ch.sff", "sample sff");
    f.Dir.Write("program/Samples/demo.PRN", "sample prn");
    f.Dir.Write("program/Samples/readme.txt", "not a sample kind");
    // Has the same name as a sample but other content, so overwriting it would show.
    f.Dir.Write("Creek/FMT/default8Ch.sff", "the project's own");
    f.Dir.Write("Creek/Creek.ini",
                "[Direct Communications]\r\nBaud Rate=9600\r\nCOM Port=4\r\nGlobal COM TimeOut=7\r\n");
    TProjectManager manager(f.Env, f.Hooks);
    // The stored port number is matched against this list: 4 selects "COM4". Later 9 has no match
    // and the first entry, "COM1", is taken.
    manager.AvailableComPorts = {"COM1", "COM4"};
    manager.SiteDescription = "Site_007";
    const TActivationResult r = manager.ChangeActiveProject("Creek", path);
    ASSERT_TRUE(r.Activated) << (f.Errors.empty() ? "" : f.Errors[0]);
    EXPECT_TRUE(f.Errors.empty());
    EXPECT_EQ(r.Caption, "Orvane - Creek - Site_007");
    EXPECT_EQ(r.ProjectLabel, "Project: Creek");
    EXPECT_EQ(manager.ProjectNameStr, "Project: Creek");
    for (const char* folder : {"AVG", "CSV", "PDF", "DAT", "FMT", "MAX", "MIN", "RAW", "SEN", "SITE", "TXT"})
        EXPECT_TRUE(fs::is_directory(f.Dir / "Creek" / folder)) << folder;
    // Samples: missing ones copied, the project's own never overwritten.
    EXPECT_EQ(ReadFileText(f.Dir / "Creek/SEN/2.5VOLT.sen"), "sample sen");
    EXPECT_EQ(ReadFileText(f.Dir / "Creek/TXT/demo.PRN"), "sample prn");
    EXPECT_EQ(ReadFileText(f.Dir / "Creek/FMT/default8Ch.sff"), "the project's own");
    EXPECT_FALSE(fs::exists(f.Dir / "Creek/TXT/readme.txt"));
    // Settings came through the private copy, which is gone again.
    EXPECT_EQ(manager.CurrentProject.ComSettings.Direct.BaudRate, 9600);
    EXPECT_EQ(r.Load.DirectBaudRate, 9600);
    EXPECT_EQ(r.Load.DirectTimeOut, 7);
    EXPECT_EQ(r.Load.SelectedComPort, "COM4");
    // The name is reported in capitals although the file on disk is default8Ch.sff.
    EXPECT_EQ(r.Load.StatusFormatFile, "DEFAULT8CH.SFF");
    EXPECT_TRUE(r.Load.LoadDefaultFormatFile);
    EXPECT_TRUE(fs::is_empty(f.Env.TempFolder));
    EXPECT_EQ(r.CopyAttempts, 1);
    EXPECT_EQ(r.SiteDialogFolder, f.Dir / "Creek/SITE");
    EXPECT_EQ(r.ChartDialogFolder, f.Dir / "Creek/TXT");
    // No registry existed before this test, so these entries come from the activation itself.
    const TIniFile ini(f.Env.ProjectsIniPath().string());
    EXPECT_EQ(ini.ReadString("Current Active Project", "Name", ""), "Creek");
    EXPECT_EQ(ini.ReadString("Current Active Project", "Path", ""), path);

    // A missing sample is copied again at the next activation; a port that was
    // not found falls back to the first one.
    fs::remove(f.Dir / "Creek/SEN/2.5VOLT.sen");
    // Replaces the whole settings file; the speed and time-out from before are gone, and just the
    // port is left.
    f.Dir.Write("Creek/Creek.ini", "[Direct Communications]\r\nCOM Port=9\r\n");
    const TActivationResult again = manager.ChangeActiveProject("Creek", path);
    EXPECT_TRUE(fs::exists(f.Dir / "Creek/SEN/2.5VOLT.sen"));
    EXPECT_EQ(again.Load.SelectedComPort, "COM1");
}

// A project's title is typed by the user: its settings file, and the private copy
// read on activation, stay one file in their folders whatever the title holds.
TEST(Projects, HostileTitlesKeepTheSettingsFileInTheProject) {
    // Each pair is a title and the file name expected for it. Dots, slashes, backslashes and line
    // breaks become one underscore each, so "../Evil" starts with three. The long title is cut to
    // 251 characters, which with ".ini" makes 255, the usual limit for a file name on Linux.
    const std::pair<std::string, std::string> cases[] = {
        {"../Evil", "___Evil.ini"},
        {"a/b\\c", "a_b_c.ini"},
        {"line\nbreak", "line_break.ini"},
        {std::string(300, 'P'), std::string(251, 'P') + ".ini"},
        {"Creek", "Creek.ini"},
    };
    for (const auto& [title, file] : cases) {
        // Shortened to keep the 300-character title from flooding a failure message; shorter
        // titles appear whole.
        SCOPED_TRACE(title.substr(0, 20));
        TFixture f;
        // The folder is chosen apart from the title, so the title can influence nothing but the
        // file name.
        const std::string path = f.Project("Proj");
        f.Dir.Write("Proj/" + file, "[Direct Communications]\r\nBaud Rate=4800\r\n");
        TProjectManager manager(f.Env, f.Hooks);
        const TActivationResult r = manager.ChangeActiveProject(title, path);
        ASSERT_TRUE(r.Activated) << (f.Errors.empty() ? "" : f.Errors.back());
        EXPECT_EQ(manager.CurrentProject.ComSettings.Direct.BaudRate, 4800);
        EXPECT_EQ(manager.ActiveSettingsFile(), f.Dir / "Proj" / file);
        EXPECT_EQ(manager.CurrentProject.SettingsFileName(), f.Dir / "Proj" / file);
        EXPECT_TRUE(fs::is_empty(f.Env.TempFolder));
        // Taken literally, "../Evil" would lead out of Proj and put Evil.ini here at the top of
        // the scratch folder. That level must hold folders and no files.
        for (const auto& entry : fs::directory_iterator(f.Dir.Path()))
            EXPECT_TRUE(entry.is_directory()) << "beside the project: " << entry.path();
    }
}

TEST(Projects, MissingSettingsFileIsCreatedEmptyAndGivesDefaults) {
    TFixture f;
    const std::string path = f.Project("Fresh");
    TProjectManager manager(f.Env, f.Hooks);
    ASSERT_TRUE(manager.ChangeActiveProject("Fresh", path).Activated);
    EXPECT_EQ(ReadFileText(f.Dir / "Fresh/Fresh.ini"), "");
    // With an empty settings file the values come from the program's defaults, while name and base
    // folder come from the arguments of the call.
    EXPECT_EQ(manager.CurrentProject.ComSettings.Gen2Packet.BaudRate, 115000);
    EXPECT_EQ(manager.CurrentProject.Name, "Fresh");
    EXPECT_EQ(manager.CurrentProject.BaseFolder, path);
}

TEST(Projects, LockedSettingsFileIsRetriedThenReported) {
    TFixture f;
    const std::string path = f.Project("Locked");
    fs::create_directories(f.Dir / "Locked/Locked.ini");  // cannot be read as a file
    TProjectManager manager(f.Env, f.Hooks);
    const TActivationResult r = manager.ChangeActiveProject("Locked", path);
    EXPECT_FALSE(r.Activated);
    // Sixty failed attempts report one message each, and a final summary makes 61.
    ASSERT_EQ(f.Errors.size(), 61u);
    // rfind with position 0 matches at the very start or not at all. The exception text after the
    // prefix is left unchecked here.
    EXPECT_EQ(f.Errors[0].rfind("CopyAttempt = 1 Exception = ", 0), 0u) << f.Errors[0];
    EXPECT_EQ(f.Errors[59].rfind("CopyAttempt = 60 Exception = ", 0), 0u) << f.Errors[59];
    // One wait of 1300 ms follows each attempt, the last one included.
    EXPECT_EQ(f.Sleeps, std::vector<int>(60, 1300));
    const std::string& last = f.Errors[60];
    // The private copy's name begins with the project's name and ends in ".ini". What stands
    // between is not checked, so the two ends are tested separately.
    EXPECT_EQ(last.rfind("CopyAttempt=60\r\nTempProjectFile=" + f.Env.TempFolder.string() + "/Locked", 0), 0u)
        << last;
    EXPECT_NE(last.find(".ini\r\nTrying to change the project caused an exception.    The exception read:\r\n"),
              std::string::npos)
        << last;
}

TEST(Projects, LockedRegistryIsRetriedWithBackOff) {
    TFixture f;
    const std::string path = f.Project("Creek");
    fs::create_directories(f.Env.ProjectsIniPath());  // cannot be replaced
    TProjectManager manager(f.Env, f.Hooks);
    const TActivationResult r = manager.ChangeActiveProject("Creek", path);
    // Failing to record the project in the registry does not undo the activation; the user gets
    // the project and an error message.
    EXPECT_TRUE(r.Activated);
    ASSERT_EQ(f.Sleeps.size(), 60u);
    // The waits are not fixed as they are for the settings file, so the test checks just their
    // range, 0 to 4999 ms.
    for (int ms : f.Sleeps) {
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 5000);
    }
    // Here the attempts before the last stay silent, unlike those for a settings file, which
    // report every failure.
    ASSERT_EQ(f.Errors.size(), 1u);
    // The reason of the last attempt follows the text.
    const std::string ini = f.Env.ProjectsIniPath().string();
    EXPECT_EQ(f.Errors[0], "SetCurrentProjectAttempt = 60The current project could not be set in " + ini +
                               " Cannot replace \"" + ini + "\": Is a directory");
}

TEST(Projects, FailedTestSoundTurnsAudioOff) {
    TFixture f;
    const std::string path = f.Project("Loud");
    // The hook receives a path and does not open the file, so these four bytes are enough.
    f.Dir.Write("program/Sounds/Boing.wav", "RIFF");
    std::vector<std::string> played;
    f.Hooks.PlaySound = [&](const std::string& wav) {
        played.push_back(wav);
        // False means that the sound could not be played. The manager must answer by switching
        // audio off for this project.
        return false;
    };
    TProjectManager manager(f.Env, f.Hooks);
    const TActivationResult r = manager.ChangeActiveProject("Loud", path);
    ASSERT_TRUE(r.Activated);
    EXPECT_EQ(played, std::vector<std::string>{(f.Dir / "program/Sounds/Boing.wav").string()});
    EXPECT_TRUE(r.AudioDisabled);
    EXPECT_FALSE(manager.CurrentProject.Audio.Enabled);
    EXPECT_EQ(f.Errors, std::vector<std::string>{"There was a problem trying to play a test sound on "
                                                 "this computer.  Orvane has disabled audio for this project."});
    // The default passed here is true, so a missing key would fail the check: the switched-off
    // state must really be in the file.
    EXPECT_FALSE(TIniFile((f.Dir / "Loud/Loud.ini").string()).ReadBool("Audio", "Audio Feedback", true));

    // The next activation reads audio as off and plays nothing.
    played.clear();
    // The manager still has the failing hook. An empty list therefore shows that the stored
    // setting kept it from being called.
    manager.ChangeActiveProject("Loud", path);
    EXPECT_TRUE(played.empty());

    f.Hooks.PlaySound = [](const std::string&) { return true; };
    // A separate fixture gives a project without stored settings, so audio is on again and the
    // successful hook gets called.
    TFixture g;
    g.Dir.Write("program/Sounds/Boing.wav", "RIFF");
    g.Hooks.PlaySound = f.Hooks.PlaySound;
    TProjectManager quiet(g.Env, g.Hooks);
    EXPECT_TRUE(quiet.ChangeActiveProject("Ok", g.Project("Ok")).TestSoundPlayed);
}

TEST(Projects, NewProjectImportsTheLegacyConfiguration) {
    TFixture f;
    const std::string path = f.Project("Legacy");
    // The older configuration lies in the project's folder before the project is created;
    // CreateNewProject finds it there and carries its values into Legacy.ini.
    CopyFileAtomic(kData + "kv4.cfg", f.Dir / "Legacy/kv4.cfg");
    TProjectManager manager(f.Env, f.Hooks);
    ASSERT_TRUE(manager.CreateNewProject("Legacy", path));
    // Read straight from the file with defaults of 0 and empty text, so a value that was not
    // imported cannot pass.
    const TIniFile ini((f.Dir / "Legacy/Legacy.ini").string());
    EXPECT_EQ(ini.ReadInteger("Direct Communications", "Baud Rate", 0), 4800);
    EXPECT_EQ(ini.ReadInteger("Direct Communications", "COM Port", 0), 4);
    EXPECT_EQ(ini.ReadString("Data Processing", "Default Format File", ""), "C:\\KV4\\FMT\\BRIDGE.FMT");
    EXPECT_EQ(manager.ActiveProject, "Legacy");
    // Creating a project also activates it, so the imported speed is in the current settings as
    // well.
    EXPECT_EQ(manager.CurrentProject.ComSettings.Direct.BaudRate, 4800);
    EXPECT_EQ(ReadRegisteredProjects(f.Env.ProjectsIniPath()),
              (std::vector<TRegisteredProject>{{"Legacy", path}}));

    // A missing folder is created after confirmation (one level), or not at all.
    const std::string fresh = (f.Dir / "Fresh").string();
    std::vector<std::string> questions;
    f.Hooks.Confirm = [&](const std::string& q) {
        questions.push_back(q);
        return false;
    };
    // A new manager is needed for the new answer, because a manager keeps the hooks it was built
    // with. Declining leaves the disk untouched.
    TProjectManager declining(f.Env, f.Hooks);
    EXPECT_FALSE(declining.CreateNewProject("Fresh", fresh));
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(questions, std::vector<std::string>{"The folder " + fresh + " does not exist. Would you like to create it?"});
    // The first manager still has the Confirm that answers yes, although f.Hooks.Confirm has been
    // replaced since. It therefore creates the folder that was just declined.
    EXPECT_TRUE(manager.CreateNewProject("Fresh", fresh));
    EXPECT_TRUE(fs::exists(f.Dir / "Fresh/Fresh.ini"));
    EXPECT_EQ(manager.ActiveProject, "Fresh");
}

TEST(Projects, ProjectListRules) {
    TFixture f;
    EXPECT_EQ(RefreshProjectList(f.Env.ProjectsIniPath(), "").Error,
              "The projects.ini file could not be found.");
    f.Dir.Write("program/projects.ini", "[Current Active Project]\r\nName=B\r\n");
    TProjectList empty = RefreshProjectList(f.Env.ProjectsIniPath(), "B");
    // A registry that names an active project but lists none gives one blank row rather than an
    // empty table.
    EXPECT_EQ(empty.Rows, std::vector<TRegisteredProject>(1));

    const std::string a = f.Project("A"), b = f.Project("B");
    // Broken has no Path entry. It stays in the list with an error text in place of its path.
    f.Dir.Write("program/projects.ini", "[Current Active Project]\r\nName=B\r\nPath=" + b +
                                            "\r\n[A]\r\nName=A\r\nPath=" + a + "\r\n[B]\r\nName=B\r\nPath=" +
                                            b + "\r\n[Broken]\r\nName=Broken\r\n");
    TProjectList list = RefreshProjectList(f.Env.ProjectsIniPath(), "B");
    ASSERT_EQ(list.Rows.size(), 3u);
    // Rows count from 0 in file order, so B after A is row 1. A name that is not listed selects
    // row 0.
    EXPECT_EQ(list.SelectedRow, 1);
    EXPECT_EQ(list.Rows[2].Path, "There is an error in projects.ini");
    EXPECT_EQ(RefreshProjectList(f.Env.ProjectsIniPath(), "Z").SelectedRow, 0);

    // Removing activates the first project left; the folder stays.
    TProjectManager manager(f.Env, f.Hooks);
    // Removing works on the registry without a start-up before it. A and B are left after the
    // first call and B alone after the second, so B ends up active.
    EXPECT_TRUE(manager.RemoveFromList("Broken"));
    EXPECT_TRUE(manager.RemoveFromList("A"));
    EXPECT_EQ(manager.ActiveProject, "B");
    EXPECT_TRUE(fs::exists(a));
    f.Errors.clear();
    // With one project left removing is refused.
    EXPECT_FALSE(manager.RemoveFromList("B"));
    EXPECT_EQ(f.Errors, std::vector<std::string>{"Orvane needs at least one project to function properly.  "
                                                 "Please create an additional project before removing B from the list."});
    // The refused removal must leave the last entry in the registry as it was.
    EXPECT_EQ(ReadRegisteredProjects(f.Env.ProjectsIniPath()),
              (std::vector<TRegisteredProject>{{"B", b}}));
}

TEST(Projects, TelephonyDeviceConfiguration) {
    TFixture f;
    f.Dir.Write("program/modems.ini",
                "[Desk Modem]\r\nPort=/dev/ttyUSB0\r\nInit=ATZ\r\n\r\n[Office]\r\nPort=COM3\r\nInit=AT&F\r\n");
    // Each section of modems.ini is one device, and the file's order gives the index: Desk Modem
    // is 0, Office is 1. The expected indexes below rely on this.
    const std::vector<TTelephonyDevice> devices = LoadTelephonyDevices(f.Env.ProgramFolder);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1].Port, "COM3");

    // An empty selected means that the caller chose no device, and a null error means that no
    // particular message is required.
    struct Case {
        const char* settings;
        const char* selected;
        std::string gen1Config;
        int gen1Device;
        const char* error;
    };
    // The stored configuration is hexadecimal text, two digits for each character: 41 54 5A 31 58
    // gives ATZ1X. Where nothing is stored, the device's own Init text is expected, as with AT&F
    // for Office.
    const Case cases[] = {
        // Stored configuration replaces the device's own.
        {"[Modem Communications]\r\nTAPI Device=Office\r\nOffice binary config=41545A3158\r\n", "", "ATZ1X", 1, nullptr},
        // Without the key: reported, the device's own configuration stays.
        {"[Modem Communications]\r\nTAPI Device=Office\r\n", "", "AT&F", 1, "Office has not been configured."},
        // Not installed: the first device.
        {"[Modem Communications]\r\nTAPI Device=Gone\r\n", "", "ATZ", 0, nullptr},
        // A device chosen by the caller wins over the stored one.
        {"[Modem Communications]\r\nTAPI Device=Gone\r\nDesk Modem binary config=4154\r\n", "Desk Modem", "AT", 0, nullptr},
    };
    for (const Case& c : cases) {
        TIniFile ini;
        ini.LoadFromText(c.settings);
        TAllCommunicationSettings com;
        std::vector<std::string> errors;
        const TModemConfigResult r = LoadModemConfigToProject(
            com, ini, c.selected, devices, [&](const std::string& m) { errors.push_back(m); });
        EXPECT_EQ(r.Modem.DeviceIndex, c.gen1Device) << c.settings;
        EXPECT_EQ(std::string(com.Modem.TapiConfigRec.Data.begin(), com.Modem.TapiConfigRec.Data.end()),
                  c.gen1Config)
            << c.settings;
        if (c.error) {
            // Looks for the message anywhere in the list, so others may stand beside it.
            EXPECT_NE(std::find(errors.begin(), errors.end(), c.error), errors.end()) << c.settings;
        }
        // Tests for a non-empty name. The caller's choice must also replace the stored one in the
        // settings.
        if (*c.selected) {
            EXPECT_EQ(com.Modem.SelectedModem, c.selected);
        }
    }

    // The record goes back into the settings file as hexadecimal text.
    TAllCommunicationSettings com;
    // The selected modem's name becomes part of the key, so this record is stored as "Office
    // binary config".
    com.Modem.SelectedModem = "Office";
    com.Modem.TapiConfigRec.Data = {'A', 'T', 'Z'};
    TIniFile out;
    SaveConfigAsIni(out, com, TProjectOptions(), TAudioOptions());
    EXPECT_EQ(out.ReadString("Modem Communications", "Office binary config", ""), "41545A");
    TTelephonyDevice device = devices[0];
    ApplyTapiConfigRec(device, com.Modem.TapiConfigRec);
    EXPECT_EQ(device.InitString, "ATZ");
}

TEST(Projects, LowerCaseReferencesMeetTheProjectFolders) {
    TFixture f;
    f.Dir.Write("P/SEN/probe.sen", "x");
    // Just P/SEN exists here. Slashes around the name are dropped and its case is adapted, and
    // "fmt" still gives FMT although there is no such folder yet.
    EXPECT_EQ(ProjectSubFolder(f.Dir / "P", "\\sen\\"), f.Dir / "P/SEN");
    EXPECT_EQ(ProjectSubFolder(f.Dir / "P", "fmt"), f.Dir / "P/FMT");
    // Stored paths may use backslashes and any case. Each is matched to what is on disk: "sen"
    // finds SEN, and a file that does not exist yet, such as new.sen, keeps its name inside the
    // folder found. A path with no match comes back unchanged.
    EXPECT_EQ(ResolveStoredPath((f.Dir / "P").string() + "\\sen\\probe.sen"), f.Dir / "P/SEN/probe.sen");
    EXPECT_EQ(ResolveStoredPath((f.Dir / "P").string() + "/Sen/new.sen"), f.Dir / "P/SEN/new.sen");
    EXPECT_EQ(ResolveStoredPath("/no/such/place/x"), fs::path("/no/such/place/x"));
}

TEST(Projects, SingleLoggerEditionUsesItsOwnProject) {
    TFixture f;
    // Must be set before the start, because the edition decides which project is used. This one
    // works in the program folder, which the fixture has created, so the very first start succeeds
    // without a registry.
    f.Env.Edition = peSingleLogger;
    TProjectManager manager(f.Env, f.Hooks);
    const TActivationResult r = manager.StartUp();
    ASSERT_TRUE(r.Activated) << (f.Errors.empty() ? "" : f.Errors[0]);
    EXPECT_EQ(manager.ActiveProject, "Sentrel2");
    EXPECT_EQ(manager.ActiveProjectPath, f.Env.ProgramFolder.string());
    // The usual project subfolders are not created in the program folder. The data goes to a
    // folder below the documents, whose creation is announced by the info message.
    EXPECT_FALSE(fs::exists(f.Env.ProgramFolder / "SITE"));
    EXPECT_EQ(f.Infos, std::vector<std::string>{"Creating PathToData"});
    EXPECT_EQ(r.SiteDialogFolder, f.Dir / "docs/My Logger Data");
    EXPECT_TRUE(fs::is_directory(r.SiteDialogFolder));
    // This edition starts with generation 2 for the modem, while the socket stays at generation 1.
    EXPECT_EQ(r.Load.LoggerGenerationEntry, 2);
    EXPECT_EQ(manager.CurrentProject.ComSettings.DefaultLoggerGeneration.Modem, 2);
    EXPECT_EQ(manager.CurrentProject.ComSettings.DefaultLoggerGeneration.Socket, 1);
}
