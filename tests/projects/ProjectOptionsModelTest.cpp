// The options window's values without the window: what OK takes and refuses,
// what the use-default boxes fill in, and the settings file OK writes.

#include <gtest/gtest.h>

#include "projects/ProjectOptionsModel.h"
#include "support/ScratchFolder.h"
#include "util/FileUtils.h"

namespace {

// Scratch folders, a project environment and an error list for the test that needs a real
// TProjectManager. The hooks hold this object's address, so the fixture must stay in place and
// outlive the managers built from it.
struct TOptionsFixture {
    TScratchFolder Dir;
    TProjectEnvironment Env;
    std::vector<std::string> Errors;

    TOptionsFixture() {
        Env.ProgramFolder = Dir / "program";
        Env.OneLogFolder = Dir / "1log";
        Env.DocumentsFolder = Dir / "docs";
        Env.TempFolder = Dir / "tmp";
        Env.DefaultProjectFolder = Dir / "Vestrel";
        // Three folders exist from the start: the program folder, the temporary folder and Creek,
        // the project that gets activated. The others are just paths.
        for (const auto& f : {Env.ProgramFolder, Env.TempFolder, Dir / "Creek"}) fs::create_directories(f);
    }
    // Each call builds a new hook set, but all sets write to the same Errors, so two managers in
    // one test share the list. Sleep returns at once, so a retry would cost the test no time.
    TProjectHooks Hooks() {
        TProjectHooks h;
        h.DisplayError = [this](const std::string& m) { Errors.push_back(m); };
        h.Sleep = [](int) {};
        return h;
    }
};

// Speeds and ports differ between the two generations, so a value that lands in the wrong one
// shows. Each call builds the project anew, which lets a test compare a changed project with its
// start values.
TVestrelProject ProjectWithPorts() {
    TVestrelProject p;
    p.ComSettings.Direct.BaudRate = 9600;
    p.ComSettings.Direct.DefaultComPort = 3;
    p.ComSettings.Gen2Direct.BaudRate = 115200;
    p.ComSettings.Gen2Direct.DefaultComPort = 5;
    return p;
}

}  // namespace

// ApplyTo turns the typed texts into numbers, stores the accepted ones in the project and returns
// one message for each text it refuses. A refused speed does not hold back the port, nor the other
// way round.
TEST(ProjectOptionsModel, OkTakesGoodValuesAndKeepsTheOldOnesItRefuses) {
    struct Case {
        int Generation;
        const char* Baud;
        const char* Port;
        int32_t ExpectBaud, ExpectPort;
        std::vector<std::string> Messages;
    };
    // After a refusal the expected number is the one from ProjectWithPorts(). In the row with
    // "300" and "COM7" the speed stays 9600 while the port becomes 7. An empty port text keeps the
    // old 5 without a message. The speed text is not trimmed: "4800 " is refused, and quoting it
    // as typed gives the two spaces in its message.
    const Case cases[] = {
        {1, "19200", "COM7", 19200, 7, {}},
        {2, "921600", "COM12", 921600, 12, {}},
        {1, "300", "COM7", 9600, 7, {"300 is not a valid baud rate"}},
        {2, "300", "", 115200, 5, {"300 is not a valid baud rate"}},
        {1, "4800 ", "COM2", 9600, 2, {"4800  is not a valid baud rate"}},
        {1, "", "COM2", 9600, 2, {" is not a valid baud rate"}},
        {1, "fast", "/dev/ttyUSB0", 9600, 3,
         {"fast is not a valid baud rate", "/dev/ttyUSB0 is not a valid COM port"}},
        {2, "2400", "COMx", 2400, 5, {"COMx is not a valid COM port"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Baud) + " / " + c.Port);
        TVestrelProject project = ProjectWithPorts();
        TProjectOptionsModel model(project, "/prog");
        // Generations count from 1 but ComPortText is indexed from 0, so generation 2 uses element
        // 1.
        const int i = c.Generation - 1;
        // The speed goes in through a setter because it can also change the default time-outs; the
        // port text has no such effect and is assigned directly.
        model.SetDirectBaudText(c.Generation, c.Baud);
        model.ComPortText[i] = c.Port;
        // Every other value is still taken when one is refused.
        model.Options.NotForGraphingValue = "skip";
        model.Com.Modem.DialingRetries = 9;
        EXPECT_EQ(model.ApplyTo(project), c.Messages);
        const TDirectCommunicationSettings& d = c.Generation == 2 ? project.ComSettings.Gen2Direct
                                                                  : project.ComSettings.Direct;
        EXPECT_EQ(d.BaudRate, c.ExpectBaud);
        EXPECT_EQ(d.DefaultComPort, c.ExpectPort);
        EXPECT_EQ(project.Options.NotForGraphingValue, "skip");
        EXPECT_EQ(project.ComSettings.Modem.DialingRetries, 9);
        // The other generation's direct connection is untouched.
        const TDirectCommunicationSettings& other = c.Generation == 2 ? project.ComSettings.Direct
                                                                      : project.ComSettings.Gen2Direct;
        // The comparison needs a fresh ProjectWithPorts(), since ApplyTo has already changed
        // project. It covers the whole structure, not just speed and port.
        EXPECT_EQ(other, c.Generation == 2 ? ProjectWithPorts().ComSettings.Direct
                                           : ProjectWithPorts().ComSettings.Gen2Direct);
    }
}

TEST(ProjectOptionsModel, UseDefaultTimeoutBoxesFillWhatTheyGovern) {
    // Filled holds what ticking the box must produce for this kind of connection and generation.
    // For a modem the latency is 675 with blocks of 64 in generation 1, but 0 with blocks of 512
    // in generation 2.
    struct Case {
        TConnectionKind Kind;
        int Generation;
        TTimingDefaults Filled;
    };
    // Retries, time-out, three waits, latency, inter-character delay, block size.
    const Case cases[] = {
        {ckModem, 1, {4, 4, true, true, true, 675, 10, 64}},
        {ckModem, 2, {4, 4, false, false, false, 0, 0, 512}},
        {ckSocket, 1, {4, 1, false, false, false, 125, 0, 64}},
        {ckSocket, 2, {4, 1, false, false, false, 0, 0, 512}},
        {ckPacket, 1, {4, 1, false, false, false, 125, 0, 64}},
        {ckPacket, 2, {4, 1, false, false, false, 10, 0, 512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + " gen " + std::to_string(c.Generation));
        TProjectOptionsModel model(TVestrelProject(), "/prog");
        // A reference into the model, so what the setters write shows up in s. The copy in custom
        // keeps the typed values for comparison.
        TCommunicationSettings& s = model.Connection(c.Kind, c.Generation);
        // 99 occurs in none of the expected rows, so a number the box fails to fill is noticed.
        s = TCommunicationSettings{1, false, 99, 99, 99, 99, 99, true, true, true};
        const TCommunicationSettings custom = s;
        // Clearing the box leaves the typed values.
        model.SetUseDefaultTimeOuts(c.Kind, c.Generation, false);
        EXPECT_EQ(s, custom);
        model.SetUseDefaultTimeOuts(c.Kind, c.Generation, true);
        EXPECT_TRUE(s.UseDefaultTimeOuts);
        const TTimingDefaults& f = c.Filled;
        EXPECT_EQ(s.RetriesOnErrors, f.RetriesOnErrors);
        EXPECT_EQ(s.TimeOut, f.TimeOut);
        EXPECT_EQ(s.WaitForStarToSend, f.WaitForStarToSend);
        EXPECT_EQ(s.WaitForStarToSendSetClock, f.WaitForStarToSendSetClock);
        EXPECT_EQ(s.WaitForStartAtEnd, f.WaitForStartAtEnd);
        EXPECT_EQ(s.MaximumLatency, f.MaximumLatency);
        EXPECT_EQ(s.InterCharacterDelay, f.InterCharacterDelay);
        EXPECT_EQ(s.DownloadBlockSize, f.DownloadBlockSize);
        // The speed is not governed by the box and keeps the 1 set above.
        EXPECT_EQ(s.BaudRate, 1);
    }
}

TEST(ProjectOptionsModel, DirectDefaultsFollowTheSpeedInTheBox) {
    TVestrelProject project = ProjectWithPorts();
    // The box starts cleared, so that typing a speed can first be shown to have no effect on the
    // time-outs.
    project.ComSettings.Direct.UseDefaultTimeOuts = false;
    TProjectOptionsModel model(project, "/prog");
    TDirectCommunicationSettings& d = model.Com.Direct;
    // These start values all differ from what the box fills in later (2, 4, 0, 64 and true), so
    // each check below proves a write.
    d.RetriesOnErrors = d.TimeOut = d.MaximumLatency = 7;
    d.DownloadBlockSize = 128;
    d.WaitForStarToSendSetClock = false;
    // Without the box the speed changes nothing.
    model.SetDirectBaudText(1, "2400");
    EXPECT_EQ(d.RetriesOnErrors, 7);
    // The speed typed (not yet taken) decides the time-out the box fills.
    model.SetDirectBaudText(1, "1200");
    model.SetUseDefaultTimeOuts(ckDirect, 1, true);
    EXPECT_EQ(d.RetriesOnErrors, 2);
    EXPECT_EQ(d.TimeOut, 4);
    EXPECT_EQ(d.MaximumLatency, 0);
    EXPECT_EQ(d.DownloadBlockSize, 64);
    EXPECT_TRUE(d.WaitForStarToSendSetClock);
    EXPECT_EQ(d.BaudRate, 9600);  // taken only on OK
    // The box is still ticked, so a new speed refills the defaults at once: the time-out goes from
    // 4 at 1200 baud to 2 at 4800, without another call to SetUseDefaultTimeOuts.
    model.SetDirectBaudText(1, "4800");
    EXPECT_EQ(d.TimeOut, 2);

    TDirectCommunicationSettings& g2 = model.Com.Gen2Direct;
    // Generation 2 has its own defaults: the set-clock wait is switched off where generation 1
    // switches it on, and blocks are 512 instead of 64. The flag starts as true to make the change
    // visible.
    g2.UseDefaultTimeOuts = false;
    g2.WaitForStarToSendSetClock = true;
    model.SetUseDefaultTimeOuts(ckDirect, 2, true);
    EXPECT_FALSE(g2.WaitForStarToSendSetClock);
    EXPECT_EQ(g2.DownloadBlockSize, 512);
    EXPECT_EQ(g2.TimeOut, 2);
}

TEST(ProjectOptionsModel, OptionBoxesFillTheirDefaults) {
    TVestrelProject project;
    // Every value set up here differs from its default, so the checks at the end cannot pass on
    // values that were left alone.
    project.Options.NotForGraphingValue = "x";
    project.Options.LineWidth = 5;
    project.Options.PDFFileWidth = project.Options.PDFFileHeight = 10;
    project.Options.UseMultipleVerticalAxes = project.Options.SplitGraphOnBackwardsTime = false;
    project.Options.CSVDateFormat = "dd/mm/yyyy";
    project.Options.CSVDateStampInOneColumn = false;
    project.Audio.MonitorPulseWavFile = "/my/ping.wav";
    project.ComSettings.Socket.OpenConnectionDelay = project.ComSettings.Socket.CloseConnectionDelay = 77;
    project.ComSettings.Socket.KeepConnectionActivePeriod = 77;
    project.ComSettings.Gen2Packet.OpenConnectionDelay = project.ComSettings.Gen2Packet.CloseConnectionDelay = 77;
    TProjectOptionsModel model(project, "/prog");
    // Clearing a box keeps what the user set.
    model.SetUseDefaultNotForGraphingValue(false);
    model.SetUseDefaultSounds(false);
    EXPECT_EQ(model.Options.NotForGraphingValue, "x");
    EXPECT_EQ(model.Audio.MonitorPulseWavFile, "/my/ping.wav");

    model.SetUseDefaultNotForGraphingValue(true);
    model.SetUseDefaultLineWidth(true);
    // One box may govern several values: this one fills width and height, the date stamp box fills
    // the format and the one-column flag, and the sounds box fills both wave files.
    model.SetUseDefaultPDFSize(true);
    model.SetUseDefaultAxesSettings(true);
    model.SetUseDefaultSplitGraphOnBackwardsTime(true);
    model.SetUseDefaultCSVDateStamp(true);
    model.SetUseDefaultSounds(true);
    // The delays depend on the kind of connection. The same start value of 77 becomes 0 for
    // opening and 33 for closing on the socket, but 5 and 0 on the generation 2 packet connection.
    model.SetUseDefaultOpenConnectionDelay(ckSocket, 1, true);
    model.SetUseDefaultCloseConnectionDelay(ckSocket, 1, true);
    model.SetUseDefaultKeepConnectionActivePeriod(1, true);
    model.SetUseDefaultOpenConnectionDelay(ckPacket, 2, true);
    model.SetUseDefaultCloseConnectionDelay(ckPacket, 2, true);
    const TProjectOptions& o = model.Options;
    EXPECT_EQ(o.NotForGraphingValue, "NFG");
    EXPECT_EQ(o.LineWidth, 2);
    EXPECT_EQ(o.PDFFileWidth, 1024);
    EXPECT_EQ(o.PDFFileHeight, 768);
    EXPECT_TRUE(o.UseMultipleVerticalAxes);
    EXPECT_TRUE(o.SplitGraphOnBackwardsTime);
    EXPECT_EQ(o.CSVDateFormat, "yyyy-mm-dd");
    EXPECT_TRUE(o.CSVDateStampInOneColumn);
    // The default sound paths derive from the program folder handed to the model's constructor,
    // hence "/prog" on both sides.
    EXPECT_EQ(model.Audio.MonitorPulseWavFile, DefaultMonitorPulseWavFile("/prog"));
    EXPECT_EQ(model.Audio.CommunicationsErrorWaveFile, DefaultComErrorWavFile("/prog"));
    EXPECT_EQ(model.Com.Socket.OpenConnectionDelay, 0);
    EXPECT_EQ(model.Com.Socket.CloseConnectionDelay, 33);
    EXPECT_EQ(model.Com.Socket.KeepConnectionActivePeriod, 28);
    EXPECT_EQ(model.Com.Gen2Packet.OpenConnectionDelay, 5);
    EXPECT_EQ(model.Com.Gen2Packet.CloseConnectionDelay, 0);
}

TEST(ProjectOptionsModel, OkWritesTheSettingsFileAndTheNextActivationReadsIt) {
    TOptionsFixture f;
    TProjectManager manager(f.Env, f.Hooks());
    const std::string folder = (f.Dir / "Creek").string();
    ASSERT_TRUE(manager.ChangeActiveProject("Creek", folder).Activated);
    TProjectOptionsModel model(manager.CurrentProject, f.Env.ProgramFolder);
    // This refusal must not stop the save: the message goes to the error hook, SaveProjectOptions
    // still returns true, and the values typed below reach the file.
    model.SetDirectBaudText(1, "300");
    model.SetDirectBaudText(2, "57600");
    model.ComPortText[1] = "COM9";
    model.Com.DefaultLoggerGeneration.Direct = 2;
    // The box is cleared before the latency is typed, so 50 stands as the user's own value instead
    // of the socket default of 125.
    model.SetUseDefaultTimeOuts(ckSocket, 1, false);
    model.Com.Socket.MaximumLatency = 50;
    model.Options.EstimateSpringThaw = true;
    // Set here as the default library file and read back below as CustomUnitsFile, so this checks
    // that activation carries the one over to the other.
    model.Options.DefaultCustomUnitsLibraryFile = folder + "/MyUnits.xml";
    model.Audio.Enabled = false;
    TLoadProjectResult load;
    EXPECT_TRUE(SaveProjectOptions(manager, model, &load));
    EXPECT_EQ(f.Errors, std::vector<std::string>{"300 is not a valid baud rate"});
    EXPECT_EQ(load.LoggerGenerationEntry, 2);

    // A fresh activation reads what OK wrote.
    f.Errors.clear();
    // A second manager shares no state with the first except the files on disk. Its hooks add to
    // the same Errors, which is why the list is cleared before.
    TProjectManager again(f.Env, f.Hooks());
    ASSERT_TRUE(again.ChangeActiveProject("Creek", folder).Activated);
    const TVestrelProject& p = again.CurrentProject;
    // Creek had no settings file at first, so 4800 is the program's default, kept because 300 was
    // refused.
    EXPECT_EQ(p.ComSettings.Direct.BaudRate, 4800);
    EXPECT_EQ(p.ComSettings.Gen2Direct.BaudRate, 57600);
    EXPECT_EQ(p.ComSettings.Gen2Direct.DefaultComPort, 9);
    EXPECT_EQ(p.ComSettings.DefaultLoggerGeneration.Direct, 2);
    EXPECT_FALSE(p.ComSettings.Socket.UseDefaultTimeOuts);
    EXPECT_EQ(p.ComSettings.Socket.MaximumLatency, 50);
    EXPECT_TRUE(p.Options.EstimateSpringThaw);
    EXPECT_EQ(p.Options.CustomUnitsFile, folder + "/MyUnits.xml");
    EXPECT_FALSE(p.Audio.Enabled);
    EXPECT_TRUE(f.Errors.empty());
}
