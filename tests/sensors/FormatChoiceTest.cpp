/*
 * Tests how a logger's header, an optional notepad callback and the files in a project's "FMT"
 * folder decide which sensor format is used, and how header readings become the live voltage shown
 * while calibrating. The format tests go from choosing alone to choosing and loading, and show an
 * order of preference: notepad, then a file named after the unit description, then a default for
 * the logger kind. They use real files in a scratch project, so what a test has written so far
 * affects its later choices. The voltage test needs no files and works on headers filled in by
 * hand.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "sensors/CalibrationReadings.h"
#include "sensors/FormatChoice.h"
#include "util/FileUtils.h"

using namespace sensors_test;

namespace {

// Creates the empty "FMT" folder and points the options at four default files in it, but creates
// none of them. A test that depends on a default being present must write it first or let the
// loader bring it in.
struct Fixture {
    std::filesystem::path Project = ScratchDir();
    TFormatChoiceOptions Options;
    Fixture() {
        std::filesystem::create_directories(Project / "FMT");
        Options.DefaultFormatFile = (Project / "FMT" / "default8Ch.sff").string();
        Options.DefaultMultiplexedFormatFile = (Project / "FMT" / "default16Ch.sff").string();
        Options.DefaultGZFormatFile = (Project / "FMT" / "defaultGZ.sff").string();
        Options.DefaultGVFormatFile = (Project / "FMT" / "defaultGV.sff").string();
    }
};

}  // namespace

TEST(FormatChoice, ByLoggerKind) {
    Fixture fx;
    struct Case {
        const char* what;
        // Runs after the header has been set up as a KB16, so the GZ and GV cases must also clear
        // IsKB16.
        std::function<void(TDecodedLoggerHeader&)> set;
        bool multiplexedFileExists;
        const char* expected;
    };
    // A second reading per wake-up selects the 16-channel default if that file exists and
    // otherwise falls back to the 8-channel one. Exception mode on parallels alone selects the
    // 16-channel name even with the file absent, while adding an analog source brings back the
    // 8-channel one.
    const Case cases[] = {
        {"plain KB16", [](TDecodedLoggerHeader&) {}, true, "default8Ch.sff"},
        {"GZ", [](TDecodedLoggerHeader& h) { h.IsGZLogger = true; h.IsKB16 = false; }, true, "defaultGZ.sff"},
        {"GV", [](TDecodedLoggerHeader& h) { h.IsGVLogger = true; h.IsKB16 = false; }, true, "defaultGV.sff"},
        {"two readings per wake-up", [](TDecodedLoggerHeader& h) { h.ReadingsPerWakeup = 2; }, true,
         "default16Ch.sff"},
        {"two readings, no 16-channel file", [](TDecodedLoggerHeader& h) { h.ReadingsPerWakeup = 2; }, false,
         "default8Ch.sff"},
        {"exception mode on parallels alone",
         [](TDecodedLoggerHeader& h) { h.RecordingMode = rmException; h.ParallelsEnabled = true; }, false,
         "default16Ch.sff"},
        {"exception mode with an analog source",
         [](TDecodedLoggerHeader& h) {
             h.RecordingMode = rmException;
             h.ParallelsEnabled = true;
             h.AnalogExcept = true;
         },
         true, "default8Ch.sff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto multiplexed = fx.Project / "FMT" / "default16Ch.sff";
        // The cases share one project, so a file left by the previous case would hide the
        // missing-file behaviour.
        std::filesystem::remove(multiplexed);
        if (c.multiplexedFileExists) WriteFileAtomic(multiplexed, std::string("[Sensor 1]\r\n"));
        TDecodedLoggerHeader header;
        header.IsKB16 = true;
        header.UnitDescription = "Site 4";
        c.set(header);
        TOrmSensorFormat format;
        const TFormatChoice choice = ChooseFormatForLogger(format, fx.Options, header, fx.Project, false, nullptr);
        EXPECT_EQ(choice.Source, fsProjectDefault);
        EXPECT_EQ(ExtractFileName(choice.FileName), c.expected);
    }
}

TEST(FormatChoice, NotepadThenDescriptionFile) {
    Fixture fx;
    TDecodedLoggerHeader header;
    // The outer spaces must be trimmed for this to match "Dam west.fmt" below; the inner space is
    // kept.
    header.UnitDescription = " Dam west  ";
    TOrmSensorFormat format;
    int reads = 0;
    auto notepad = [&](TOrmSensorFormat& f) {
        // Counting the calls lets the later check tell a callback that was skipped from one that
        // ran and was ignored.
        ++reads;
        f.LoggerSerialNumber = "from notepad";
        return true;
    };
    TFormatChoice choice = ChooseFormatForLogger(format, fx.Options, header, fx.Project, false, notepad);
    EXPECT_EQ(choice.Source, fsNotepad);
    EXPECT_EQ(format.LoggerSerialNumber, "from notepad");
    // The scanner does not read the notepad.
    choice = ChooseFormatForLogger(format, fx.Options, header, fx.Project, true, notepad);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(choice.Source, fsProjectDefault);

    // Returning false means the notepad gave no format, so the choice moves on to the description
    // file.
    auto noNotepad = [](TOrmSensorFormat&) { return false; };
    WriteFileAtomic(fx.Project / "FMT" / "Dam west.fmt", ReadFileText(DataDir() / "KV4.FMT"));
    choice = ChooseFormatForLogger(format, fx.Options, header, fx.Project, false, noNotepad);
    EXPECT_EQ(choice.Source, fsLoggerDescription);
    EXPECT_EQ(ExtractFileName(choice.FileName), "Dam west.fmt");
    // With both extensions present for the same description, the .sff wins over the .fmt written
    // earlier. The channel name set here shows which of them was loaded.
    TOrmSensorFormat source;
    source.Channel[1].Name = "From sff";
    ASSERT_TRUE(source.SaveSensorFmtFile((fx.Project / "FMT" / "Dam west.sff").string()));
    TFormatLoadResult r = SelectFormatForLogger(format, fx.Options, header, fx.Project, fx.Project, false, noNotepad);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(ExtractFileName(r.FileName), "Dam west.sff");
    EXPECT_EQ(format.Channel[1].Name, "From sff");

    // A description that is a path is not followed.
    header.UnitDescription = "../FMT/Dam west";
    choice = ChooseFormatForLogger(format, fx.Options, header, fx.Project / "FMT", false, noNotepad);
    EXPECT_EQ(choice.Source, fsProjectDefault);
}

TEST(FormatChoice, DefaultComesFromTheSamples) {
    Fixture fx;
    TDecodedLoggerHeader header;
    header.IsGZLogger = true;
    TOrmSensorFormat format;
    TFormatLoadResult r = SelectFormatForLogger(format, fx.Options, header, fx.Project,
                                                ShippedDir() / "Samples", true, nullptr);
    ASSERT_TRUE(r.Ok) << r.Error << r.Detail;
    // The project started without this file, so loading the default also puts it into the
    // project's "FMT" folder.
    EXPECT_TRUE(std::filesystem::exists(fx.Project / "FMT" / "defaultGZ.sff"));
    EXPECT_EQ(format.SensorGroupName, "Default GZ");
    EXPECT_EQ(format.Channel[25].Name, "Channel 25");
}

TEST(CalibrationReadings, LiveVoltageOfAChannel) {
    TDecodedLoggerHeader kb;
    kb.IsKB16 = true;
    // Distinct readings of 0.1 to 0.8 V show which slot a channel was taken from. The header has
    // eight slots in use here, so with two readings per wake-up channel 9 reads slot 1 of the
    // second bank and gives 0.1.
    for (int i = 1; i <= 8; ++i) {
        kb.AnalogActive[i] = true;
        kb.AnalogReading[i] = 0.1 * i;
    }
    kb.AnalogReading[2] = 3.1;   // above the 2.5 V range
    kb.AnalogReading[3] = 0;     // exact zero
    kb.Analog5VoltScale[4] = true;
    kb.AnalogReading[4] = 5.2;
    kb.AnalogActive[5] = false;
    struct Case {
        const char* what;
        int readingsPerWakeup;
        bool firstBank;
        int channel;
        bool shown;
        double volts;
        int fullScale;
    };
    const Case cases[] = {
        {"single bank, channel 1", 1, false, 1, true, 0.1, 2500},
        {"single bank, channel 9 not shown", 1, true, 9, false, 0, 2500},
        {"2.5 V range limit", 1, false, 2, true, 2.5, 2500},
        {"zero shows as 0.00001", 1, false, 3, true, 0.00001, 2500},
        {"5 V range limit", 1, false, 4, true, 5, 5000},
        {"second bank header, channel 9", 2, false, 9, true, 0.1, 2500},
        {"second bank header, channel 1", 2, false, 1, false, 0, 2500},
        {"first bank header, channel 1", 2, true, 1, true, 0.1, 2500},
        {"first bank header, channel 12", 2, true, 12, false, 0, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDecodedLoggerHeader h = kb;
        h.ReadingsPerWakeup = static_cast<uint8_t>(c.readingsPerWakeup);
        // This flag tells the banks apart when there are two readings per wake-up. With one
        // reading it has no effect: channel 1 shows with it off, and channel 9 stays hidden with
        // it on.
        h.ParallelReading[1] = c.firstBank;
        const TLiveVoltage live = LiveVoltageForChannel(h, c.channel);
        EXPECT_EQ(live.Shown, c.shown);
        if (c.shown) {
            EXPECT_DOUBLE_EQ(live.Volts, c.volts);
            EXPECT_EQ(live.GaugeFullScale, c.fullScale);
        }
    }
    EXPECT_TRUE(LiveVoltageForChannel(kb, 5).Inactive);
    EXPECT_EQ(LiveVoltageForChannel(kb, 1).Text, "0.10000");

    // A GZ header is indexed directly by channel, so channel 20 uses slot 20 with no bank mapping.
    // Its 2.7 V is limited to 2.5 as on a KB16, but asking for the 5 V scale is an error.
    TDecodedLoggerHeader gz;
    gz.IsGZLogger = true;
    gz.AnalogActive[20] = true;
    gz.AnalogReading[20] = 2.7;
    EXPECT_DOUBLE_EQ(LiveVoltageForChannel(gz, 20).Volts, 2.5);
    gz.Analog5VoltScale[20] = true;
    EXPECT_EQ(LiveVoltageForChannel(gz, 20).Error, "This type of data loogger does not support a 5V input range");

    TOrmSensor s;
    s.AddPoint(0, 1, 0.1);
    s.AddPoint(2, 3, 0.3);
    // The live point goes into slot 1, between the points at 0.1 and 0.3 V, so the voltages stay
    // in rising order.
    ASSERT_TRUE(AddLivePoint(s, 0.2, 2));
    EXPECT_EQ(s.PointCount(), 3);
    EXPECT_EQ(s.x[1], 0.2);
}
