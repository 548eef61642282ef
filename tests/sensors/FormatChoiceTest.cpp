#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "sensors/FormatChoice.h"
#include "util/FileUtils.h"

using namespace sensors_test;

namespace {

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
        std::function<void(TDecodedLoggerHeader&)> set;
        bool multiplexedFileExists;
        const char* expected;
    };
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
    header.UnitDescription = " Dam west  ";
    TOrmSensorFormat format;
    int reads = 0;
    auto notepad = [&](TOrmSensorFormat& f) {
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

    auto noNotepad = [](TOrmSensorFormat&) { return false; };
    WriteFileAtomic(fx.Project / "FMT" / "Dam west.fmt", ReadFileText(DataDir() / "KV4.FMT"));
    choice = ChooseFormatForLogger(format, fx.Options, header, fx.Project, false, noNotepad);
    EXPECT_EQ(choice.Source, fsLoggerDescription);
    EXPECT_EQ(ExtractFileName(choice.FileName), "Dam west.fmt");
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
    EXPECT_TRUE(std::filesystem::exists(fx.Project / "FMT" / "defaultGZ.sff"));
    EXPECT_EQ(format.SensorGroupName, "Default GZ");
    EXPECT_EQ(format.Channel[25].Name, "Channel 25");
}
