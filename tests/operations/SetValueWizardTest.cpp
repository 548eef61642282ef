// The set-value wizards without their window: the new curve, a live reading of
// a channel from a primary header, averaging, the new sensor file and its
// round trip through the sensor file code, the refused cases (which write
// nothing), and live readings from the simulator.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "operations/SetValueWizard.h"
#include "operations/WizardLiveReadings.h"
#include "support/QtApplication.h"
#include "support/ScratchFolder.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/NumberText.h"

namespace fs = std::filesystem;

namespace {

// The path is put together from adjacent literals, so ORVANE_TEST_DATA has to be a string literal.
const std::string Fixture = ORVANE_TEST_DATA "/operations/wizard/SEN/WELL.sen";

// A project folder with the fixture sensor (C0 = 1, C1 = 2, unit " m ") in SEN.
struct TWizardProject {
    // The sensor is copied into a scratch folder of its own, so a test can write new sensor files
    // beside it without changing the fixture.
    TScratchFolder Folder;
    TWizardProject() { Folder.Write("SEN/WELL.sen", ReadFileText(Fixture)); }
    fs::path Sen(const std::string& name) const { return Folder.Path() / "SEN" / name; }
};

// Evaluates the fifth-degree curve by Horner's rule, from the highest coefficient down. With {3,
// 2, 0, 0, 0, 0} and x = 2 it gives 3 + 2 * 2 = 7.
double Poly(const std::array<double, 6>& c, double x) {
    double y = c[5];
    for (int k = 4; k >= 0; --k) y = y * x + c[k];
    return y;
}

// Two readings per wakeup stand for a multiplexed logger, and ParallelReading[1] tells whether the
// header comes from bank 1. All eight indexes are active; a test switches off what it needs.
TKB16DecodedPrimaryHeader Header(bool multiplexor, bool bank1) {
    TKB16DecodedPrimaryHeader h;
    h.ReadingsPerWakeup = multiplexor ? 2 : 1;
    h.ParallelReading[1] = bank1;
    for (int i = 1; i <= 8; ++i) {
        h.AnalogActive[i] = true;
        h.AnalogReading[i] = 0.1 * i;  // a different voltage at every index
    }
    return h;
}

TOrmSensor Linear(double c0, double c1) {
    TOrmSensor s;
    s.coef = {c0, c1, 0, 0, 0, 0};
    return s;
}

}  // namespace

TEST(SetValueWizard, NewCurveGivesTheValueAtTheReadingsVoltage) {
    // Setting a value only moves the curve: the new C0 is C0 + V - R, so 1 + 7 - 5 = 3. Inverting
    // negates C1 to C5 and makes C0 equal to V + R - C0, so 7 + 5 - 1 = 11.
    const struct {
        TWizardKind Kind;
        std::array<double, 6> C;
        double R, V;
        std::array<double, 6> Expected;
    } cases[] = {
        {wkSetValue, {1, 2, 0, 0, 0, 0}, 5, 7, {3, 2, 0, 0, 0, 0}},
        {wkInvertAndSetValue, {1, 2, 0, 0, 0, 0}, 5, 7, {11, -2, 0, 0, 0, 0}},
        {wkSetValue, {0.5, -1, 0.25, 3, -2, 0.125}, 4, -1, {-4.5, -1, 0.25, 3, -2, 0.125}},
        {wkInvertAndSetValue, {0.5, -1, 0.25, 3, -2, 0.125}, 4, -1, {2.5, 1, -0.25, -3, 2, -0.125}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << WizardLayout(c.Kind).Title << " C0=" << c.C[0]);
        const auto n = WizardCoefficients(c.Kind, c.C, c.V, c.R);
        // Comparing doubles exactly works because the inputs and results are whole numbers or
        // binary fractions such as 0.125, which carry no rounding error.
        EXPECT_EQ(n, c.Expected);
        // Where the old curve read R (x = 2 for the first two cases) the new one reads V.
        if (c.C[2] == 0) {
            EXPECT_DOUBLE_EQ(Poly(n, (c.R - c.C[0]) / c.C[1]), c.V);
        }
    }
}

TEST(SetValueWizard, ReadingOfAChannelFromAHeader) {
    // Channels 9 to 16 are read at the index 8 lower and need a multiplexor; without one the
    // channel counts as disabled, not as being in the other bank. With one, the header's bank must
    // match the channel's. The gauge shows the voltage in millivolts before limiting, so 3.2 V
    // gives position 3200 on a gauge that ends at 2500, while the converted voltage is held at
    // 2.5.
    const struct {
        const char* What;
        bool Mux, Bank1;
        int Channel;
        bool SameBank, Disabled;
        double Volts;      // the header's reading of the channel's index
        bool FiveVolt;
        double Limited;
        int GaugeMax, GaugePosition;
    } cases[] = {
        {"channel 3, no multiplexor", false, true, 3, true, false, 0.3, false, 0.3, 2500, 300},
        {"channel 12 without multiplexor", false, true, 12, true, true, 0, false, 0, 2500, 0},
        {"channel 12 from a bank-2 header reads index 4", true, false, 12, true, false, 0.4, false, 0.4, 2500, 400},
        {"channel 12, bank-1 header", true, true, 12, false, false, 0, false, 0, 2500, 0},
        {"channel 3, bank-2 header", true, false, 3, false, false, 0, false, 0, 2500, 0},
        {"channel 3, bank-1 header", true, true, 3, true, false, 0.3, false, 0.3, 2500, 300},
        {"above 2.5 V on the 2.5 V range", false, true, 5, true, false, 3.2, false, 2.5, 2500, 3200},
        {"5 V and above is not limited on the 2.5 V range", false, true, 5, true, false, 5.2, false, 5.2, 2500, 5200},
        {"above 5 V on the 5 V range", false, true, 5, true, false, 5.7, true, 5.0, 5000, 5700},
        {"0 V is taken as 1e-10 V", false, true, 2, true, false, 0, false, 1e-10, 2500, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TKB16DecodedPrimaryHeader h = Header(c.Mux, c.Bank1);
        const int index = c.Channel > 8 ? c.Channel - 8 : c.Channel;
        // Header already puts 0.1 V times the index there, so the reading is replaced only where
        // the case differs. 0.1 * 3 is not exactly 0.3 as a double, so those cases are written
        // too, with almost the same value.
        if (c.Volts != 0.1 * index) h.AnalogReading[index] = c.Volts;
        h.Analog5VoltScale[index] = c.FiveVolt;
        const TWizardReading r = WizardReading(h, c.Channel, Linear(1, 2));
        EXPECT_EQ(r.SameBank, c.SameBank);
        EXPECT_EQ(r.ChannelDisabled, c.Disabled);
        // For the wrong bank or a disabled channel the voltage and gauge columns of the table are
        // only placeholders.
        if (!c.SameBank || c.Disabled) continue;
        EXPECT_DOUBLE_EQ(r.LimitedVolts, c.Limited);
        // The curve is applied to the limited voltage: 3.2 V is held at 2.5 V and gives 1 + 2 *
        // 2.5 = 6.
        EXPECT_DOUBLE_EQ(r.Reading, 1 + 2 * c.Limited);
        EXPECT_EQ(r.GaugeMax, c.GaugeMax);
        EXPECT_EQ(r.GaugePosition, c.GaugePosition);
    }

    TKB16DecodedPrimaryHeader inactive = Header(false, true);
    inactive.AnalogActive[6] = false;
    // The AUX state has to be reported even when the channel itself is disabled.
    inactive.AUXOn = true;
    const TWizardReading off = WizardReading(inactive, 6, Linear(1, 2));
    EXPECT_TRUE(off.ChannelDisabled);
    EXPECT_TRUE(off.AuxOn);

    // A thermistor divider: x = ln(R * E / U - R).
    TOrmSensor therm = Linear(0, 1);
    therm.Logarithmic = true;
    therm.Resistance = 10000;
    therm.Excitation = 2.5;
    TKB16DecodedPrimaryHeader half = Header(false, true);
    // Half the excitation voltage makes the formula easy to check: 10000 * 2.5 / 1.25 - 10000 =
    // 10000, so the reading is ln(10000).
    half.AnalogReading[1] = 1.25;
    EXPECT_NEAR(WizardReading(half, 1, therm).Reading, std::log(10000.0), 1e-12);
}

TEST(SetValueWizard, AveragedReadingsAndTheClearButton) {
    TWizardProject p;
    TSetValueWizard w(wkSetValue);
    std::string error;
    ASSERT_TRUE(w.Activate(p.Folder.Path(), "WELL", 3, error)) << error;
    // The fixture's unit has spaces around it, and the label shows it without them.
    EXPECT_EQ(w.UnitLabel(), "m");
    EXPECT_EQ(w.CurrentReadingText, "");

    w.AddReading(1.0);
    w.AddReading(2.0);
    EXPECT_EQ(w.CurrentReadingText, "2.00000");  // without averaging: the last reading
    EXPECT_TRUE(w.Readings.empty());

    // Averaging starts from an empty list: the two readings added before it was switched on do not
    // count. The mean of 1, 2 and 3 shows the same text as before, so the list is checked as well.
    w.AverageReadings = true;
    for (double r : {1.0, 2.0, 3.0}) w.AddReading(r);
    EXPECT_EQ(w.CurrentReadingText, "2.00000");
    EXPECT_EQ(w.Readings, (std::vector<std::string>{"1.00000", "2.00000", "3.00000"}));

    // Live readings of channel 3 through C0 = 1, C1 = 2; the other bank changes nothing.
    w.ClearReadings();
    EXPECT_TRUE(w.Readings.empty());
    EXPECT_EQ(w.CurrentReadingText, "");
    TKB16DecodedPrimaryHeader h = Header(false, true);
    h.AnalogReading[3] = 0.5;
    w.Tick(h);  // 2
    h.AnalogReading[3] = 1.0;
    w.Tick(h);  // 3
    EXPECT_EQ(w.CurrentReadingText, "2.50000");
    // Channel 11 belongs to bank 2 and the next header comes from bank 1, so the tick reports the
    // other bank and the list stays at two readings.
    w.DefaultChannel = 11;
    TKB16DecodedPrimaryHeader mux = Header(true, true);
    EXPECT_FALSE(w.Tick(mux).SameBank);
    EXPECT_EQ(w.Readings.size(), 2u);
}

TEST(SetValueWizard, NewSensorFileRoundTripAndReactivation) {
    TWizardProject p;
    std::string error;
    TSetValueWizard set(wkSetValue);
    ASSERT_TRUE(set.Activate(p.Folder.Path(), "WELL", 3, error)) << error;
    set.AverageReadings = true;
    // The average is 5 and the value to set is 7, so C0 goes from 1 to 1 + 7 - 5 = 3 in the new
    // file.
    for (double r : {4.0, 5.0, 6.0}) set.AddReading(r);
    set.ValueToSetText = "7";
    EXPECT_EQ(set.ProposedFileName(), p.Sen("WELL_adjusted.sen"));
    ASSERT_TRUE(set.GenerateNewSensorFile(set.ProposedFileName().string(), error)) << error;

    TOrmSensor adjusted;
    ASSERT_TRUE(adjusted.OpenFile(p.Sen("WELL_adjusted.sen").string(), &error)) << error;
    // The sensor takes its name from the new file, not from the sensor it was made from.
    EXPECT_EQ(adjusted.Name, "WELL_adjusted");
    EXPECT_EQ(adjusted.coef, (std::array<double, 6>{3, 2, 0, 0, 0, 0}));
    EXPECT_TRUE(adjusted.SensorAdjusted);
    EXPECT_FALSE(adjusted.SensorInverted);
    EXPECT_EQ(adjusted.SetValueValueToSet, 7);
    EXPECT_EQ(adjusted.SetValueCurrentReading, 5);
    EXPECT_EQ(adjusted.SetValueOldCoef, (std::array<double, 6>{1, 2, 0, 0, 0, 0}));
    // The points are counted from 0, so index 2 is the third reading. The filled flags tell stored
    // points from unused places: index 3 is not filled.
    EXPECT_EQ(adjusted.SetValuePointsForAverage[2], 6);
    EXPECT_TRUE(adjusted.SetValuePointsForAverageFilled[2]);
    EXPECT_FALSE(adjusted.SetValuePointsForAverageFilled[3]);
    // What the working copy carries into the new sensor.
    EXPECT_EQ(adjusted.EngUnit, "m");
    EXPECT_EQ(adjusted.Desc, "Pressure transducer in the north well");
    EXPECT_EQ(adjusted.Channel, 3);
    EXPECT_EQ(adjusted.VestrelSN, "V-1187");
    EXPECT_EQ(adjusted.CalExpires, "03/2026");
    EXPECT_EQ(adjusted.CalChecksum, "ab12");
    EXPECT_EQ(adjusted.Range, "2.5V");
    EXPECT_EQ(adjusted.PointCount(), 3);
    EXPECT_EQ(adjusted.sValue(2), 5);
    EXPECT_EQ(adjusted.mcoef[1], 2.1);
    EXPECT_EQ(adjusted.VoltsSpan, 2);
    // The new sensor reads V at the voltage that gave R (2 V).
    TUnits units;
    EXPECT_DOUBLE_EQ(adjusted.Value(units, 2.0), 7);

    // Opened again, the wizard shows what was done and converts with the old curve.
    TSetValueWizard again(wkSetValue);
    ASSERT_TRUE(again.Activate(p.Folder.Path(), "WELL_adjusted", 3, error)) << error;
    // For a sensor that was already adjusted, the wizard goes back to the curve stored before the
    // adjustment. Setting a value again therefore starts from the original curve and does not add
    // to the earlier shift.
    EXPECT_EQ(again.WorkingCopy().coef, (std::array<double, 6>{1, 2, 0, 0, 0, 0}));
    EXPECT_EQ(again.ValueToSetText, "7");
    // The stored average comes back as a plain number, "5", and gets its five decimals again only
    // when a reading is added.
    EXPECT_EQ(again.CurrentReadingText, "5");
    EXPECT_TRUE(again.AverageReadings);
    EXPECT_EQ(again.Readings, (std::vector<std::string>{"4.00000", "5.00000", "6.00000"}));
    // A fourth reading joins the three stored ones.
    again.AddReading(9.0);
    // The stored readings take part in the new average: (4 + 5 + 6 + 9) / 4 = 6.
    EXPECT_EQ(again.CurrentReadingText, "6.00000");

    // Inverting the adjusted sensor mirrors its curve and keeps the adjustment on record.
    TSetValueWizard invert(wkInvertAndSetValue);
    ASSERT_TRUE(invert.Activate(p.Folder.Path(), "WELL_adjusted", 3, error)) << error;
    // The points on record belong to the set-value adjustment, so the inverting wizard starts with
    // no readings and averaging off.
    EXPECT_FALSE(invert.AverageReadings);
    EXPECT_TRUE(invert.Readings.empty());
    invert.CurrentReadingText = "5";
    invert.ValueToSetText = "7";
    EXPECT_EQ(invert.ProposedFileName(), p.Sen("WELL_adjusted_inverted.sen"));
    // The file name need not be the proposed one, and the extension is accepted in capitals. The
    // curve starts from the adjusted C0 = 3, so the new C0 is 7 + 5 - 3 = 9 and C1 becomes -2.
    ASSERT_TRUE(invert.GenerateNewSensorFile(p.Sen("LEVEL.SEN").string(), error)) << error;
    TOrmSensor level;
    ASSERT_TRUE(level.OpenFile(p.Sen("LEVEL.SEN").string(), &error)) << error;
    EXPECT_EQ(level.Name, "LEVEL");
    EXPECT_EQ(level.coef, (std::array<double, 6>{9, -2, 0, 0, 0, 0}));
    EXPECT_TRUE(level.SensorInverted);
    // The inversion keeps its own old curve, the adjusted one, apart from the old curve of the
    // earlier adjustment. Each wizard can so go back to the curve it started from.
    EXPECT_EQ(level.InvertAndSetValueOldCoef, (std::array<double, 6>{3, 2, 0, 0, 0, 0}));
    EXPECT_TRUE(level.SensorAdjusted);
    EXPECT_EQ(level.SetValueOldCoef, (std::array<double, 6>{1, 2, 0, 0, 0, 0}));
    EXPECT_TRUE(level.SetValuePointsForAverageFilled[2]);

    TSetValueWizard reopened(wkInvertAndSetValue);
    ASSERT_TRUE(reopened.Activate(p.Folder.Path(), "LEVEL", 3, error)) << error;
    // This wizard restores the curve from before the inversion, {3, 2}, and not the still older
    // {1, 2}.
    EXPECT_EQ(reopened.WorkingCopy().coef, (std::array<double, 6>{3, 2, 0, 0, 0, 0}));
    // The names come sorted and without extension, and LEVEL.SEN is listed although its extension
    // is in capitals. The proposed inverted name is missing because nothing was saved under it.
    EXPECT_EQ(TSetValueWizard::SensorNames(p.Folder.Path()),
              (std::vector<std::string>{"LEVEL", "WELL", "WELL_adjusted"}));
}

TEST(SetValueWizard, RefusedGenerationsTouchNoFile) {
    TWizardProject p;
    std::string error;
    TSetValueWizard w(wkSetValue);
    // A failed activation leaves the wizard inactive but usable: the same object is activated with
    // an existing sensor below.
    EXPECT_FALSE(w.Activate(p.Folder.Path(), "NOPE", 1, error));
    EXPECT_EQ(error, "Could not find the file " + p.Sen("NOPE.sen").string());
    EXPECT_FALSE(w.Activated());

    ASSERT_TRUE(w.Activate(p.Folder.Path(), "WELL", 3, error)) << error;
    // An existing file of the chosen name keeps its bytes whenever generation fails.
    p.Folder.Write("SEN/OLD.sen", "[Sensor]\r\nName=OLD\r\n");
    // The whole text has to be a number, so "5x" is refused and not read as 5, and an empty field
    // is quoted as ''. The last two cases have valid numbers, so it is the extension that stops
    // them.
    const struct {
        const char* What;
        std::string Reading, Value, File, Error;
    } cases[] = {
        {"reading not a number", "5x", "7", "OLD.sen", "'5x' is not a valid floating point value"},
        {"value left empty", "5", "", "OLD.sen", "'' is not a valid floating point value"},
        {"another extension", "5", "7", "OLD.txt", "Unknow file type"},
        {"comma separated", "5", "7", "OLD.csv", "Saving a sensor as a CSV file is no longer supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        w.CurrentReadingText = c.Reading;
        w.ValueToSetText = c.Value;
        // Cleared so that a message left from the case before cannot pass for this one.
        error.clear();
        EXPECT_FALSE(w.GenerateNewSensorFile(p.Sen(c.File).string(), error));
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(ReadFileText(p.Sen("OLD.sen").string()), "[Sensor]\r\nName=OLD\r\n");
        // Fails only when the requested file exists and is not OLD.sen, which was put there
        // beforehand. OLD.txt and OLD.csv must not be created.
        EXPECT_FALSE(fs::exists(p.Sen(c.File)) && c.File != "OLD.sen");
    }
    // The extension is added only when there is none. A name ending in .csv is left alone, so it
    // reaches the refusal checked above.
    EXPECT_EQ(WithSensorExtension("/p/SEN/new"), "/p/SEN/new.sen");
    EXPECT_EQ(WithSensorExtension("/p/SEN/new.csv"), "/p/SEN/new.csv");
}

// ---- live readings from the simulator ------------------------------------------

namespace {

// A multiplexed KB16 whose channel 4 reads 0.5 V in bank 1 and 1.5 V in bank 2
// (channel 12), without noise.
TSimScenario MultiplexedScenario() {
    TSimScenario sc = SmallKb16();
    sc.Channels = {1, 2, 3, 4};
    sc.Multiplexed = true;
    // Channels 4 and 12 share index 4 in the header, so their levels differ: a reading taken from
    // the wrong bank would change the average. Without amplitude, noise and drift each level stays
    // constant and the result can be compared exactly.
    for (int n : {4, 12}) {
        sc.Signals[n].Mean = n == 4 ? 0.5 : 1.5;
        sc.Signals[n].Amplitude = 0;
        sc.Signals[n].Noise = 0;
        sc.Signals[n].DriftPerDay = 0;
    }
    return sc;
}

TSimServerOptions Pty() {
    TSimServerOptions o;
    o.Pty = true;
    return o;
}

}  // namespace

TEST(SetValueWizardLive, AveragesChannel12FromBank2Headers) {
    EnsureQtApplication();
    TSimServerThread sim(MultiplexedScenario(), Pty());
    TSimLink link(sim, slPty, lgGen1);
    link.Logger.Framing().GlobalCOMTimeOut = 1;

    TWizardProject p;
    std::string error;
    TSetValueWizard w(wkSetValue);
    ASSERT_TRUE(w.Activate(p.Folder.Path(), "WELL", 12, error)) << error;
    w.AverageReadings = true;
    // Counted apart, so the test can show that each header was either averaged or skipped for its
    // bank.
    int headers = 0, otherBank = 0;
    std::stop_source stop;
    // The last argument is the wait between ticks in milliseconds. The loop runs in this thread
    // and calls the function below for each header.
    const int r = RunWizardReadings(
        link.Logger, stop.get_token(),
        [&](const TKB16DecodedPrimaryHeader& h) {
            ++headers;
            const TWizardReading reading = w.Tick(h);
            EXPECT_FALSE(reading.ChannelDisabled);
            if (!reading.SameBank) ++otherBank;
            // Returning false after the third reading ends the loop, which then counts as a normal
            // end with crOK.
            return w.Readings.size() < 3;
        },
        {50});
    EXPECT_EQ(r, crOK);
    // The logger alternates its banks: the bank-1 headers in between count for nothing.
    EXPECT_GE(otherBank, 2);
    EXPECT_EQ(headers, 3 + otherBank);
    // The logger sends a count, not a voltage: 1.5 / 2.5 * 127 = 76.2 is rounded to 76. The
    // expected voltage is therefore worked out from that count by the same conversion, since it is
    // not exactly 1.5.
    const double volts = AnalogReadingVolts(0, uint8_t(std::lround(1.5 / 2.5 * 127)), false, 2.5);
    EXPECT_EQ(w.CurrentReadingText, FloatToStrFixed(1 + 2 * volts, 15, 5));
    w.ValueToSetText = "10";
    ASSERT_TRUE(w.GenerateNewSensorFile(w.ProposedFileName().string(), error)) << error;
    TOrmSensor made;
    ASSERT_TRUE(made.OpenFile(w.ProposedFileName().string(), &error)) << error;
    TUnits units;
    // The reading goes into the new curve as text with five decimals, so the result can be off by
    // a few millionths; the tolerance leaves room for that.
    EXPECT_NEAR(made.Value(units, volts), 10, 1e-4);
}

TEST(SetValueWizardLive, StopTokenEndsTheLoopAndFailuresAreReported) {
    EnsureQtApplication();
    TSimServerThread sim(MultiplexedScenario(), Pty());
    TSimLink link(sim, slPty, lgGen1);
    link.Logger.Framing().GlobalCOMTimeOut = 1;

    // Stopped from another thread while the loop waits between ticks.
    std::stop_source stop;
    int headers = 0;
    // The thread uses stop by reference, so stop is declared before it. A jthread joins when it is
    // destroyed, which happens first. The 300 ms leave time for the first header to arrive.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const int r = RunWizardReadings(
        link.Logger, stop.get_token(),
        [&](const TKB16DecodedPrimaryHeader&) {
            ++headers;
            return true;
        },
        {120000});
    // A stop that was asked for is a normal end and returns crOK, not crCancelled.
    EXPECT_EQ(r, crOK);
    // The first header is read before the first wait, so exactly one arrives before the stop.
    EXPECT_EQ(headers, 1);
    // The two-minute wait after the first tick did not run out: the stop woke it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));

    // A logger that stops answering ends the loop with the failure.
    sim.Pause();
    // An empty stop token can never ask for a stop, and the function always returns true, so only
    // the communication failure can end this loop.
    const int failed = RunWizardReadings(link.Logger, {}, [](const TKB16DecodedPrimaryHeader&) { return true; });
    EXPECT_NE(failed, crOK);
    // The code must tell a failure from a cancelled run; which failure it is stays open here.
    EXPECT_NE(failed, crCancelled);
}
