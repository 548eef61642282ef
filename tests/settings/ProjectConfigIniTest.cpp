// Reading and writing the project settings file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "settings/ProjectConfigIni.h"
#include "util/ConvertError.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/StringUtils.h"

namespace {

// Gives each test its own project and program folder and one set of settings to read into. Read()
// does not reset Com, Options and Audio, so a second call in the same test shows that a reading
// replaces what the one before left there.
class ProjectConfigIniTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs of the same test apart; the removal below clears what
        // a killed run with the same id may have left.
        Dir = fs::temp_directory_path() /
              (std::string("orvane_settings_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir / "project");
        // Sounds stays empty, so the tests also show that the program's default sound paths are
        // given without a check that the files exist.
        fs::create_directories(Dir / "program" / "Sounds");
        Folders = {Dir / "project", Dir / "program"};
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Parses the text in memory and loads all three groups of settings. An EConvertError passes
    // through to the caller, which the test of bad numbers relies on.
    void Read(std::string_view text) {
        TIniFile ini;
        ini.LoadFromText(text);
        OpenConfigFromIni(ini, Folders, Com, Options, Audio);
    }

    // The fixture with every key, its sound paths pointing at files that exist.
    std::string EveryKeyText() {
        // The fixture holds the mark @SOUNDS@ in place of a folder. Real files must stand there
        // before the text is read, because a sound path that names no file is replaced by the
        // program's default. The streams are temporaries, so each file is closed at the end of its
        // statement.
        std::string text = ReadFileText(fs::path(ORVANE_TEST_DATA) / "settings" / "every_key.ini");
        const fs::path sounds = Dir / "sounds";
        fs::create_directories(sounds);
        for (const char* name : {"tick.wav", "done.wav", "oops.wav", "ready.wav"})
            std::ofstream(sounds / name) << "RIFF";
        return StringReplaceAll(text, "@SOUNDS@", sounds.string());
    }

    fs::path Dir;
    TConfigFolders Folders;
    TAllCommunicationSettings Com;
    TProjectOptions Options;
    TAudioOptions Audio;
};

// Compares the eight timing values that the connection kinds share. The braced lists in the tests
// follow the order of the checks: in {9, 9, true, true, true, 50, 9, 9} the sixth value, 50, is
// the maximum latency. The trace names the connection, since a failure here would otherwise point
// only at this function.
void ExpectTiming(const TCommunicationSettings& s, const TTimingDefaults& t, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(s.RetriesOnErrors, t.RetriesOnErrors);
    EXPECT_EQ(s.TimeOut, t.TimeOut);
    EXPECT_EQ(s.WaitForStarToSend, t.WaitForStarToSend);
    EXPECT_EQ(s.WaitForStarToSendSetClock, t.WaitForStarToSendSetClock);
    EXPECT_EQ(s.WaitForStartAtEnd, t.WaitForStartAtEnd);
    EXPECT_EQ(s.MaximumLatency, t.MaximumLatency);
    EXPECT_EQ(s.InterCharacterDelay, t.InterCharacterDelay);
    EXPECT_EQ(s.DownloadBlockSize, t.DownloadBlockSize);
}

TEST_F(ProjectConfigIniTest, EmptyFileYieldsTheDefaultsOfEveryKind) {
    // Start from garbage so that every field has to be read.
    Com.Gen2Packet.BaudRate = 1;
    Com.Direct.DefaultComPort = 99;
    Options.NotForGraphingValue = "x";
    Options.LineWidth = 9;
    Read("");

    const TDefaultLoggerGeneration gen = Com.DefaultLoggerGeneration;
    EXPECT_EQ(gen.Direct, 1);
    EXPECT_EQ(gen.Modem, 1);
    EXPECT_EQ(gen.Packet, 1);
    EXPECT_EQ(gen.Socket, 1);

    // Holds references into Com, so the rows show what Read() just loaded. The two generations
    // differ in more than the block size of 64 or 512: gen2 direct runs at 115200 but gen2 packet
    // at 115000, and these two figures must not be made alike, as a save test below expects 115000
    // too.
    const struct {
        const char* what;
        const TCommunicationSettings& s;
        int32_t baud;
        TTimingDefaults timing;
    } rows[] = {
        {"direct", Com.Direct, 4800, {2, 2, false, true, false, 0, 0, 64}},
        {"gen2 direct", Com.Gen2Direct, 115200, {2, 2, false, false, false, 0, 0, 512}},
        {"modem", Com.Modem, 2400, {4, 4, true, true, true, 675, 10, 64}},
        {"gen2 modem", Com.Gen2Modem, 2400, {4, 4, false, false, false, 0, 0, 512}},
        {"socket", Com.Socket, 4800, {4, 4, false, false, false, 900, 0, 64}},
        {"gen2 socket", Com.Gen2Socket, 4800, {4, 4, false, false, false, 0, 0, 512}},
        {"packet", Com.Packet, 4800, {4, 1, false, false, false, 125, 0, 64}},
        {"gen2 packet", Com.Gen2Packet, 115000, {4, 1, false, false, false, 0, 0, 512}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.s.BaudRate, row.baud) << row.what;
        EXPECT_TRUE(row.s.UseDefaultTimeOuts) << row.what;
        ExpectTiming(row.s, row.timing, row.what);
    }
    EXPECT_EQ(Com.Direct.DefaultComPort, 1);
    EXPECT_EQ(Com.Gen2Direct.DefaultComPort, 1);
    for (const TModemCommunicationSettings* m : {&Com.Modem, &Com.Gen2Modem}) {
        EXPECT_EQ(m->SelectedModem, "");
        EXPECT_EQ(m->DialingRetries, 3);
        EXPECT_EQ(m->TimeBetweenDialingRetries, 60);
    }
    for (const TSocketCommunicationSettings* s : {&Com.Socket, &Com.Gen2Socket}) {
        EXPECT_EQ(s->DefaultPort, 2300);
        EXPECT_TRUE(s->UseDefaultOpenConnectionDelay);
        EXPECT_EQ(s->OpenConnectionDelay, 0);
        EXPECT_TRUE(s->UseDefaultCloseConnectionDelay);
        // A delay's default goes with its switch: 33 and 28 are also what a stored value turns
        // into while the switch is on.
        EXPECT_EQ(s->CloseConnectionDelay, 33);
        EXPECT_FALSE(s->KeepConnectionActive);
        EXPECT_TRUE(s->UseDefaultKeepConnectionActivePeriod);
        EXPECT_EQ(s->KeepConnectionActivePeriod, 28);
    }
    for (const TPacketCommunicationSettings* p : {&Com.Packet, &Com.Gen2Packet}) {
        EXPECT_EQ(p->DefaultPort, 2300);
        EXPECT_EQ(p->OpenConnectionDelay, 5);
        EXPECT_EQ(p->CloseConnectionDelay, 0);
    }
    // A default-constructed set of settings is the same as an empty file.
    EXPECT_EQ(Com, TAllCommunicationSettings());

    const fs::path p = Folders.ProjectFolder;
    // Only the paths depend on the project folder and are set by hand; the other fields keep their
    // constructed defaults, which must therefore match the loader's.
    TProjectOptions expected;
    expected.DefaultFormatFile = (p / "FMT" / "default8Ch.sff").string();
    expected.DefaultMultiplexedFormatFile = (p / "FMT" / "default16Ch.sff").string();
    expected.DefaultGZFormatFile = (p / "FMT" / "defaultGZ.sff").string();
    expected.DefaultGVFormatFile = (p / "FMT" / "defaultGV.sff").string();
    expected.CustomUnitsFile = (p / "Units.xml").string();
    expected.DefaultCustomUnitsLibraryFile = expected.CustomUnitsFile;
    expected.DefaultPhoneBook = (p / "Phonebook.ini").string();
    EXPECT_EQ(Options, expected);
    EXPECT_EQ(Options.NotForGraphingValue, "NFG");
    EXPECT_EQ(Options.CSVDateFormat, "yyyy-mm-dd");
    EXPECT_TRUE(Options.SkipFirstLineIfMultiplexed);
    EXPECT_EQ(Options.DaysOfSpringThawExtrapolated, 6);

    const fs::path sounds = Folders.ProgramFolder / "Sounds";
    EXPECT_TRUE(Audio.Enabled);
    EXPECT_TRUE(Audio.UseDefaultSounds);
    EXPECT_EQ(Audio.MonitorPulseWavFile, (sounds / "Click.wav").string());
    EXPECT_EQ(Audio.DownloadSuccessfulWavFile, (sounds / "Boing.wav").string());
    EXPECT_EQ(Audio.CommunicationsErrorWaveFile, (sounds / "Laser.wav").string());
    EXPECT_EQ(Audio.RawProcessingCompleteWavFile, (sounds / "Boing.wav").string());
}

TEST_F(ProjectConfigIniTest, ReadsEveryKeyByItsOwnName) {
    // The timing numbers differ from key to key and between the generations, 11 to 14 for direct
    // and 21 to 24 for gen2 direct, so a value read from a neighbour's key shows up.
    Read(EveryKeyText());

    EXPECT_EQ(Com.DefaultLoggerGeneration.Direct, 2);
    EXPECT_EQ(Com.DefaultLoggerGeneration.Modem, 2);
    EXPECT_EQ(Com.DefaultLoggerGeneration.Packet, 2);
    EXPECT_EQ(Com.DefaultLoggerGeneration.Socket, 1);

    EXPECT_EQ(Com.Direct.DefaultComPort, 7);
    EXPECT_EQ(Com.Direct.BaudRate, 9600);
    EXPECT_FALSE(Com.Direct.UseDefaultTimeOuts);
    ExpectTiming(Com.Direct, {11, 12, true, false, true, 13, 14, 128}, "direct");
    EXPECT_EQ(Com.Gen2Direct.DefaultComPort, 9);
    EXPECT_EQ(Com.Gen2Direct.BaudRate, 921600);
    ExpectTiming(Com.Gen2Direct, {21, 22, true, true, true, 23, 24, 1024}, "gen2 direct");

    EXPECT_EQ(Com.Modem.BaudRate, 9600);
    EXPECT_EQ(Com.Modem.SelectedModem, "Line Modem A");
    EXPECT_EQ(Com.Modem.DialingRetries, 35);
    EXPECT_EQ(Com.Modem.TimeBetweenDialingRetries, 36);
    // These stored values show only because the fixture turns the modem's use-default switch off;
    // while it is on, the modem defaults take their place.
    ExpectTiming(Com.Modem, {31, 32, false, false, false, 33, 34, 32}, "modem");
    EXPECT_EQ(Com.Gen2Modem.BaudRate, 19200);
    EXPECT_EQ(Com.Gen2Modem.SelectedModem, "Line Modem B");
    EXPECT_EQ(Com.Gen2Modem.DialingRetries, 45);
    EXPECT_EQ(Com.Gen2Modem.TimeBetweenDialingRetries, 46);
    ExpectTiming(Com.Gen2Modem, {41, 42, true, true, true, 43, 44, 256}, "gen2 modem");

    EXPECT_EQ(Com.Socket.DefaultPort, 4001);
    EXPECT_EQ(Com.Socket.OpenConnectionDelay, 51);
    EXPECT_EQ(Com.Socket.CloseConnectionDelay, 52);
    EXPECT_EQ(Com.Socket.BaudRate, 9600);
    EXPECT_TRUE(Com.Socket.KeepConnectionActive);
    EXPECT_EQ(Com.Socket.KeepConnectionActivePeriod, 53);
    ExpectTiming(Com.Socket, {54, 55, true, true, true, 56, 57, 58}, "socket");
    EXPECT_EQ(Com.Gen2Socket.DefaultPort, 4002);
    EXPECT_EQ(Com.Gen2Socket.OpenConnectionDelay, 61);
    EXPECT_EQ(Com.Gen2Socket.CloseConnectionDelay, 62);
    EXPECT_EQ(Com.Gen2Socket.BaudRate, 19200);
    EXPECT_EQ(Com.Gen2Socket.KeepConnectionActivePeriod, 63);
    ExpectTiming(Com.Gen2Socket, {64, 65, true, false, true, 66, 67, 68}, "gen2 socket");

    EXPECT_EQ(Com.Packet.DefaultPort, 4003);
    EXPECT_EQ(Com.Packet.OpenConnectionDelay, 71);
    EXPECT_EQ(Com.Packet.CloseConnectionDelay, 72);
    EXPECT_EQ(Com.Packet.BaudRate, 9600);
    ExpectTiming(Com.Packet, {73, 74, true, true, false, 75, 76, 77}, "packet");
    EXPECT_EQ(Com.Gen2Packet.DefaultPort, 4004);
    EXPECT_EQ(Com.Gen2Packet.OpenConnectionDelay, 81);
    EXPECT_EQ(Com.Gen2Packet.CloseConnectionDelay, 82);
    EXPECT_EQ(Com.Gen2Packet.BaudRate, 57600);
    ExpectTiming(Com.Gen2Packet, {83, 84, false, true, true, 85, 86, 87}, "gen2 packet");

    // Built as the defaults plus the fixture's changes and compared as a whole, so an option added
    // to the fixture needs a line here as well.
    TProjectOptions o;
    o.DefaultFormatFile = "/p/a8.sff";
    o.DefaultMultiplexedFormatFile = "/p/a16.sff";
    o.DefaultGZFormatFile = "/p/agz.sff";
    o.DefaultGVFormatFile = "/p/agv.sff";
    o.SkipFirstLineIfMultiplexed = false;
    o.CreateCSVFileForExcel = false;
    o.EnableLogging = true;
    o.TotalStrobeDaily = true;
    o.UsePacketsOverTCPIP = false;
    o.SuppressAllMessages = true;
    o.PromptForLastYear = true;
    o.StartReadingsAtTimeZero = true;
    o.DownloadNotepadWithSiteFile = false;
    o.BackLoadDataLogger = true;
    // Each use-default switch is off along with the value it governs; while on, it would replace
    // skip by NFG, the line width of 4 by 2 and the PDF size of 800 by 600 by 1024 by 768.
    o.UseDefaultNotForGraphingValue = false;
    o.NotForGraphingValue = "skip";
    o.PromptForPrnFileNameWhenProcessing = false;
    o.WarnAboutPrnFileNameConflicts = false;
    o.WarnAboutNotGraphedSensor = false;
    o.RemoveBadMUXBanks = false;
    o.WarnAboutRemovingBadMUXBanks = false;
    o.EstimateSpringThaw = true;
    o.DaysOfDataForSpringThaw = 5;
    o.DaysOfSpringThawExtrapolated = 9;
    o.CustomUnitsFile = "/p/MyUnits.xml";
    o.DefaultCustomUnitsLibraryFile = "/p/MyUnits.xml";
    o.UseDefaultLineWidth = false;
    o.LineWidth = 4;
    o.SavePDFFile = false;
    o.UseDefaultPDFSize = false;
    o.PDFFileWidth = 800;
    o.PDFFileHeight = 600;
    o.UseDefaultAxesSettings = false;
    o.UseMultipleVerticalAxes = false;
    o.UseDefaultSplitGraphOnBackwardsTime = false;
    o.SplitGraphOnBackwardsTime = false;
    o.UseDefaultCSVDateStamp = false;
    o.CSVDateStampInOneColumn = false;
    o.CSVTimeStampHasUTCOffset = false;
    o.CSVDateSeparator = "/";
    o.CSVDateFormat = "dd/mm/yyyy";
    o.CSVTimeSeparator = ".";
    o.CSVTimeFormat = "hh.nn";
    o.DefaultPhoneBook = "/data/phones/book.ini";  // the first generation's key only
    EXPECT_EQ(Options, o);

    EXPECT_FALSE(Audio.Enabled);
    EXPECT_FALSE(Audio.UseDefaultSounds);
    EXPECT_EQ(Audio.MonitorPulseWavFile, (Dir / "sounds" / "tick.wav").string());
    EXPECT_EQ(Audio.DownloadSuccessfulWavFile, (Dir / "sounds" / "done.wav").string());
    EXPECT_EQ(Audio.CommunicationsErrorWaveFile, (Dir / "sounds" / "oops.wav").string());
    EXPECT_EQ(Audio.RawProcessingCompleteWavFile, (Dir / "sounds" / "ready.wav").string());
}

TEST_F(ProjectConfigIniTest, SaveWritesEveryKeyAndReadsBackTheSameValues) {
    const std::string fixture = EveryKeyText();
    Read(fixture);
    // Set by hand, not taken from the text. The 0x00 in the middle checks that the bytes are
    // written by count and not up to a zero: the result is 01AB00FF, two upper-case digits for
    // each byte.
    Com.Modem.TapiConfigRec.Data = {0x01, 0xAB, 0x00, 0xFF};
    const std::string file = (Dir / "project" / "Site.ini").string();
    SaveConfigAsIni(file, Com, Options, Audio);

    // Every key of the fixture (the whole key set) is written, by the same names.
    TIniFile expected;
    expected.LoadFromText(fixture);
    const TIniFile written(file);
    // The fixture is the measure in both directions: each of its keys must be in the saved file,
    // and the equal counts show that no other key was added. The modem section has one more, the
    // binary config written from the bytes above.
    for (const std::string& section : expected.ReadSections()) {
        for (const std::string& key : expected.ReadSection(section))
            EXPECT_TRUE(written.ValueExists(section, key)) << section << " / " << key;
        EXPECT_EQ(written.ReadSection(section).size(),
                  expected.ReadSection(section).size() +
                      (SameText(section, SectionModem) ? 1u : 0u))
            << section;
    }
    EXPECT_EQ(written.ReadSections().size(), expected.ReadSections().size());
    // The key carries the name of the selected modem, here Line Modem A. The second modem has no
    // such key, since its TapiConfigRec was never filled.
    EXPECT_EQ(written.ReadString(SectionModem, "Line Modem A binary config", ""), "01AB00FF");
    EXPECT_FALSE(written.ValueExists(SectionGen2Modem, "Line Modem B binary config"));
    // The phone book goes into both modem sections.
    EXPECT_EQ(written.ReadString(SectionGen2Modem, "Default Phone Book", ""), "/data/phones/book.ini");

    TAllCommunicationSettings com;
    TProjectOptions options;
    TAudioOptions audio;
    OpenConfigFromIni(file, Folders, com, options, audio);
    com.Modem.TapiConfigRec = Com.Modem.TapiConfigRec;  // restored by the modem loader
    EXPECT_EQ(com, Com);
    EXPECT_EQ(options, Options);
    EXPECT_EQ(audio, Audio);
}

TEST_F(ProjectConfigIniTest, SaveKeepsOtherKeysOfTheFileAndRoundTripsDefaults) {
    const std::string file = (Dir / "project" / "Site.ini").string();
    // Neither the kv4 section nor Custom Key belongs to the keys that are saved. Both must outlive
    // the save, which has to merge its keys into the existing file rather than start a new one.
    WriteFileAtomic(file, "[kv4]\r\nModel=Old\r\n[Data Processing]\r\nCustom Key=5\r\n");
    Read("");
    SaveConfigAsIni(file, Com, Options, Audio);
    const TIniFile written(file);
    EXPECT_EQ(written.ReadString("kv4", "Model", ""), "Old");
    EXPECT_EQ(written.ReadString(SectionDataProcessing, "Custom Key", ""), "5");
    // The key has no space between Packet and Baud, and its section is spelt Gen 2
    // PacketCommunications; changing either spelling would cut existing files off from their
    // values.
    EXPECT_EQ(written.ReadString(SectionGen2Packet, "Gen 2 PacketBaud Rate", ""), "115000");
    EXPECT_EQ(written.ReadString(SectionAudio, "Use Default Sounds", ""), "1");

    TAllCommunicationSettings com;
    TProjectOptions options;
    TAudioOptions audio;
    OpenConfigFromIni(file, Folders, com, options, audio);
    EXPECT_EQ(com, Com);
    EXPECT_EQ(options, Options);
    EXPECT_EQ(audio, Audio);
}

// Each use-default switch that is on replaces the stored values it governs.
TEST_F(ProjectConfigIniTest, UseDefaultSwitchesReplaceStoredValues) {
    // None of the numbers here is a default, so a default seen afterwards must come from the
    // switch. The three flags prove less for the first modem, whose defaults are also on.
    const std::string stored =
        "Max XOR Retries=9\r\nGlobal COM TimeOut=9\r\nWait For Star To Send=1\r\n"
        "Wait For Star To Send Set Clock=1\r\nWait For Trailing Star=1\r\n"
        "Maximum Latency=50\r\nIntercharacter Delay=9\r\nDownload Block Size=9\r\n";
    std::string text;
    // The switch has its own key for each kind: plain for direct, with Modem, Socket or Packet in
    // the name for the others.
    for (const char* s : {"[Direct Communications]", "[Gen 2 Direct Communications]"})
        text += std::string(s) + "\r\nUse Default Timeouts=1\r\n" + stored;
    for (const char* s : {"[Modem Communications]", "[Gen 2 Modem Communications]"})
        text += std::string(s) + "\r\nUse Default Modem Timeouts=1\r\n" + stored;
    // The delay switches are left out, and a missing one counts as on, so the stored 7s must give
    // way to 0, 33 and 28.
    for (const char* s : {"[Socket Communications]", "[Gen 2 Socket Communications]"})
        text += std::string(s) +
                "\r\nUse Default Socket Timeouts=1\r\nOpen Connection Delay=7\r\n"
                "Close Connection Delay=7\r\nKeep Connection Active Period=7\r\n" + stored;
    for (const char* s : {"[Packet Communications]", "[Gen 2 PacketCommunications]"})
        text += std::string(s) +
                "\r\nUse Default Packet Timeouts=1\r\nOpen Connection Delay=7\r\n"
                "Close Connection Delay=7\r\n" + stored;
    // Here too the switches are missing and so count as on: skip, the 7s and the zeros must all be
    // replaced.
    text +=
        "[Data Processing]\r\nNot For Graphing Value=skip\r\nChart Line Width=7\r\n"
        "PDF File Width=7\r\nPDF File Height=7\r\nUse Multiple Vertical Axes=0\r\n"
        "Split Graph On Backwards Time=0\r\n";
    Read(text);

    // Direct connections keep what is stored even with the switch on.
    ExpectTiming(Com.Direct, {9, 9, true, true, true, 50, 9, 9}, "direct");
    ExpectTiming(Com.Gen2Direct, {9, 9, true, true, true, 50, 9, 9}, "gen2 direct");
    // The argument is the generation: 1 gives a latency of 675 and blocks of 64, 2 gives 0 and
    // 512.
    ExpectTiming(Com.Modem, ModemTimingDefaults(1), "modem");
    ExpectTiming(Com.Gen2Modem, ModemTimingDefaults(2), "gen2 modem");
    ExpectTiming(Com.Socket, {4, 4, false, false, false, 900, 0, 64}, "socket");
    ExpectTiming(Com.Gen2Socket, {4, 4, false, false, false, 0, 0, 512}, "gen2 socket");
    ExpectTiming(Com.Packet, {4, 1, false, false, false, 125, 0, 64}, "packet");
    ExpectTiming(Com.Gen2Packet, {4, 1, false, false, false, 0, 0, 512}, "gen2 packet");
    for (const TSocketCommunicationSettings* s : {&Com.Socket, &Com.Gen2Socket}) {
        EXPECT_EQ(s->OpenConnectionDelay, 0);
        EXPECT_EQ(s->CloseConnectionDelay, 33);
        EXPECT_EQ(s->KeepConnectionActivePeriod, 28);
    }
    for (const TPacketCommunicationSettings* p : {&Com.Packet, &Com.Gen2Packet}) {
        EXPECT_EQ(p->OpenConnectionDelay, 5);
        EXPECT_EQ(p->CloseConnectionDelay, 0);
    }
    EXPECT_EQ(Options.NotForGraphingValue, "NFG");
    EXPECT_EQ(Options.LineWidth, 2);
    EXPECT_EQ(Options.PDFFileWidth, 1024);
    EXPECT_EQ(Options.PDFFileHeight, 768);
    // A stored 0 turns back into true: the switches govern flags as well as numbers.
    EXPECT_TRUE(Options.UseMultipleVerticalAxes);
    EXPECT_TRUE(Options.SplitGraphOnBackwardsTime);
}

TEST_F(ProjectConfigIniTest, OneDelaySwitchOffReadsOnlyItsOwnDelay) {
    // The socket has the open switch off, so 250 is read, while its close switch is missing and so
    // counts as on: 99 is ignored and 33 stays. The packet section is the reverse: its open delay
    // of 99 gives way to 5.
    Read("[Socket Communications]\r\nUse Default Open Connection Delay=0\r\n"
         "Open Connection Delay=250\r\nClose Connection Delay=99\r\n"
         "[Gen 2 PacketCommunications]\r\nUse Default Close Connection Delay=0\r\n"
         "Open Connection Delay=99\r\n");
    EXPECT_EQ(Com.Socket.OpenConnectionDelay, 250);
    EXPECT_EQ(Com.Socket.CloseConnectionDelay, 33);
    EXPECT_EQ(Com.Gen2Packet.OpenConnectionDelay, 5);
    EXPECT_EQ(Com.Gen2Packet.CloseConnectionDelay, 0);  // missing key: its default
}

TEST_F(ProjectConfigIniTest, BooleansAreAnyNonZeroNumberAndBadNumbersAreReported) {
    // Blanks around the number are allowed, as in the last case, and the sign does not matter.
    const struct {
        const char* value;
        bool expected;
    } cases[] = {{"1", true}, {"2", true}, {"-1", true}, {"0", false}, {" 0 ", false}};
    for (const auto& c : cases) {
        Read(std::string("[Data Processing]\r\nEnable Logging=") + c.value +
             "\r\n[Audio]\r\nAudio Feedback=" + c.value + "\r\n");
        EXPECT_EQ(Options.EnableLogging, c.expected) << c.value;
        EXPECT_EQ(Audio.Enabled, c.expected) << c.value;
    }
    // A flag given as a word, a number given as a word and a fraction where a whole number is
    // needed. The socket case turns its switch off, because a stored latency counts only then.
    for (const char* bad : {"[Data Processing]\r\nEnable Logging=yes\r\n",
                            "[Direct Communications]\r\nBaud Rate=fast\r\n",
                            "[Socket Communications]\r\nUse Default Socket Timeouts=0\r\n"
                            "Maximum Latency=1.5\r\n"}) {
        EXPECT_THROW(Read(bad), EConvertError) << bad;
    }
}

TEST_F(ProjectConfigIniTest, SectionAndKeyNamesIgnoreCase) {
    // The first key is the switch for the second: without its 0, the stored -- would be replaced
    // by NFG.
    Read("[DATA PROCESSING]\r\ndefault not for graphing value=0\r\nNOT FOR GRAPHING VALUE=--\r\n"
         "[gen 2 packetcommunications]\r\ngen 2 packetbaud rate=38400\r\n"
         "[default logger generation]\r\nSOCKET=2\r\n");
    EXPECT_EQ(Options.NotForGraphingValue, "--");
    EXPECT_EQ(Com.Gen2Packet.BaudRate, 38400);
    EXPECT_EQ(Com.DefaultLoggerGeneration.Socket, 2);
}

TEST_F(ProjectConfigIniTest, OlderSkipFirstReadingKeyIsOverriddenByTheCurrentOne) {
    // The old key's 0 has no effect, because the current key is missing and its own default is on.
    // In the second text the two disagree and the current key's 0 decides.
    Read("[Data Processing]\r\nDo not process first reading=0\r\n");
    EXPECT_TRUE(Options.SkipFirstLineIfMultiplexed);
    Read("[Data Processing]\r\nDo not process first reading=1\r\n"
         "Do Not Process First Reading If MUX=0\r\n");
    EXPECT_FALSE(Options.SkipFirstLineIfMultiplexed);
}

TEST_F(ProjectConfigIniTest, SoundPathsFollowTheUseDefaultSoundsRule) {
    const fs::path custom = Dir / "mine";
    fs::create_directories(custom);
    // The files have to exist, or the fallback for missing files would hide what the switch does.
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) std::ofstream(custom / name) << "RIFF";
    const fs::path own = Folders.ProgramFolder / "Sounds";
    const std::string a = (custom / "a.wav").string(), b = (custom / "b.wav").string(),
                      c = (custom / "c.wav").string();

    // Missing switch, custom existing files: the switch reads as off, paths stay.
    Read("[Audio]\r\nMonitor Pulse Sound File=" + a + "\r\nDownload Sound File=" + b +
         "\r\nCom Error Sound File=" + c + "\r\nRAW Processed Sound File=" + b + "\r\n");
    EXPECT_FALSE(Audio.UseDefaultSounds);
    EXPECT_EQ(Audio.MonitorPulseWavFile, a);
    EXPECT_EQ(Audio.DownloadSuccessfulWavFile, b);
    EXPECT_EQ(Audio.CommunicationsErrorWaveFile, c);
    EXPECT_EQ(Audio.RawProcessingCompleteWavFile, b);

    // A path that names no file falls back to the program's own sound for that event.
    Read("[Audio]\r\nUse Default Sounds=0\r\nMonitor Pulse Sound File=" + a +
         "\r\nCom Error Sound File=" + (custom / "gone.wav").string() + "\r\n");
    EXPECT_EQ(Audio.MonitorPulseWavFile, a);
    EXPECT_EQ(Audio.CommunicationsErrorWaveFile, (own / "Laser.wav").string());

    // Switch on: all four become the program's own.
    Read("[Audio]\r\nUse Default Sounds=1\r\nMonitor Pulse Sound File=" + a + "\r\n");
    EXPECT_EQ(Audio.MonitorPulseWavFile, (own / "Click.wav").string());

    // Custom files that still carry the default names leave the switch on (the
    // test is a case-sensitive substring test), so they are replaced.
    std::ofstream(custom / "Click.wav") << "RIFF";
    Read("[Audio]\r\nMonitor Pulse Sound File=" + (custom / "Click.wav").string() + "\r\n");
    EXPECT_TRUE(Audio.UseDefaultSounds);
    EXPECT_EQ(Audio.MonitorPulseWavFile, (own / "Click.wav").string());
    std::ofstream(custom / "click.wav") << "RIFF";
    // Differs from Click.wav only in the case of one letter; the path no longer contains the
    // default name, so the switch reads as off.
    Read("[Audio]\r\nMonitor Pulse Sound File=" + (custom / "click.wav").string() + "\r\n");
    EXPECT_FALSE(Audio.UseDefaultSounds);
}

}  // namespace
