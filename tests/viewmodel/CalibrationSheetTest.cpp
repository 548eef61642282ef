// The calibration sheet a sensor page copies for the spreadsheet, against sensor
// files of a plain, an adjusted and an inverted (thermistor) sensor.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sensors/SensorsUnit.h"
#include "util/FileUtils.h"
#include "viewing/model/CalibrationSheet.h"

namespace {

TOrmSensor LoadSensor(const char* name) {
    TOrmSensor sensor;
    std::string error;
    EXPECT_TRUE(sensor.OpenFile((fs::path(ORVANE_TEST_DATA) / "viewmodel" / name).string(), &error))
        << error;
    return sensor;
}

std::string Join(const std::vector<std::string>& rows) {
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) text += (i ? "\r\n" : "") + rows[i];
    return text;
}

// Rows 17 to 48 of a sensor without paperwork and without a manufacturer's fit.
std::vector<std::string> BlankLowerBlock() {
    std::vector<std::string> rows = {
        "Vestrel S/N\t", "Manufacture S/N\t", "Datalogger S/N\t", "Certified Reference\t",
        "Calibration Certificate\t", "Order Number\t", "Date of Calibration\t",
        "Date of Expiry\t", "Calibrated by\t", "Calibrated for\t", "Certification Signature\t",
        "Manufacture Curve Fit", "M0\t0", "M1\t0", "M2\t0", "M3\t0", "M4\t0", "M5\t0",
        "Zero Voltage\t0", "Span Voltage\t0", "Zero Units\t0", "Span Units\t0"};
    rows.insert(rows.end(), 10, "");
    return rows;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TSheetCase {
    const char* File;
    std::vector<std::string> Rows;
};

const TSheetCase SheetCases[] = {
    // Neither adjusted nor inverted: both groups are three TABs on every row that
    // has them; numbers in the general 15-digit form (a third, 1.5E-5).
    {"cal_plain.sen",
     {"Name\tAir temp\t",
      "Engineering Units\tC\t",
      "Description\tAir at the weir\t",
      "Channel\t3\t",
      "Voltage Range\t2.5V\t",
      "Logarithmic\tFalse\t",
      "Resistance\t0\t\t\t\t\t\t\t",
      "Excitation\t0\t\t\t\t\t\t\t",
      "Sensor Curve Fit\t\t\t\t\t\t\t\t",
      "Order\t2\t",
      "C0\t-40.5\t\t\t\t\t\t\t",
      "C1\t0.333333333333333\t\t\t\t\t\t\t",
      "C2\t1.5E-5\t\t\t\t\t\t\t",
      "C3\t0\t\t\t\t\t\t\t",
      "C4\t0\t\t\t\t\t\t\t",
      "C5\t0\t\t\t\t\t\t\t",
      "Vestrel S/N\tV-1001",
      "Manufacture S/N\tM-77",
      "Datalogger S/N\t1234",
      "Certified Reference\tREF 9",
      "Calibration Certificate\tCC-42",
      "Order Number\tPO 5",
      "Date of Calibration\t2026-03-01",
      "Date of Expiry\t2027-03-01",
      "Calibrated by\tJ. Smith",
      "Calibrated for\tRiver Board",
      "Certification Signature\tABC123",
      "Manufacture Curve Fit",
      "M0\t-40", "M1\t60", "M2\t0", "M3\t0", "M4\t0", "M5\t0",
      "Zero Voltage\t0", "Span Voltage\t2.5", "Zero Units\t-40", "Span Units\t110",
      "", "", "", "", "", "", "", "", "", "",
      "Voltage\tSensor Reading\t\t\t\t\t\t\t",
      "0\t-40.5\t\t\t\t\t\t\t",
      "1.25\t34.5\t\t\t\t\t\t\t",
      "2.5\t109.5\t\t\t\t\t\t\t"}},
    // Adjusted: the adjustment group between the sensor's cells and the empty
    // inversion group; a third averaged reading beyond the two points still
    // gets its row.
    {"cal_adjusted.sen",
     Concat(Concat({"Name\tStage\t",
                    "Engineering Units\tm\t",
                    "Description\tRiver stage\t",
                    "Channel\t5\t",
                    "Voltage Range\t5.0V\t",
                    "Logarithmic\tFalse\t",
                    "Resistance\t0\t\tAdjustment\t\t\t\t\t",
                    "Excitation\t0\t\tValue Set\t1.5\t\t\t\t",
                    "Sensor Curve Fit\t\t\tSensor Reading\t1.25\t\t\t\t",
                    "Order\t1\t",
                    "C0\t0.25\t\tOld C0\t0\t\t\t\t",
                    "C1\t2\t\tOld C1\t2\t\t\t\t",
                    "C2\t0\t\tOld C2\t0\t\t\t\t",
                    "C3\t0\t\tOld C3\t0\t\t\t\t",
                    "C4\t0\t\tOld C4\t0\t\t\t\t",
                    "C5\t0\t\tOld C5\t0\t\t\t\t"},
                   BlankLowerBlock()),
            {"Voltage\tSensor Reading\t\tAveraged Points\t\t\t\t\t",
             "0\t0\t\tPoint 1\t1.2\t\t\t\t",
             "2.5\t5\t\tPoint 2\t1.3\t\t\t\t",
             "\t\t\tPoint 3\t1.25\t\t\t\t"})},
    // Inverted (a thermistor): the adjustment group is three TABs and the
    // inversion group comes last.
    {"cal_inverted.sen",
     Concat(Concat({"Name\tGround\t",
                    "Engineering Units\tC\t",
                    "Description\t\t",
                    "Channel\t1\t",
                    "Voltage Range\t2.5V\t",
                    "Logarithmic\tTrue\t",
                    "Resistance\t10000\t\t\t\t\tInversion and Adjustment\t\t",
                    "Excitation\t2.5\t\t\t\t\tValue Set\t0\t",
                    "Sensor Curve Fit\t\t\t\t\t\tSensor Reading\t-0.5\t",
                    "Order\t1\t",
                    "C0\t-2\t\t\t\t\tOld C0\t-2.5\t",
                    "C1\t-1\t\t\t\t\tOld C1\t1\t",
                    "C2\t0\t\t\t\t\tOld C2\t0\t",
                    "C3\t0\t\t\t\t\tOld C3\t0\t",
                    "C4\t0\t\t\t\t\tOld C4\t0\t",
                    "C5\t0\t\t\t\t\tOld C5\t0\t"},
                   BlankLowerBlock()),
            {"Voltage\tSensor Reading\t\t\t\t\tAveraged Points\t\t",
             "1.25\t-11.2103\t\t\t\t\tPoint 1\t-0.4\t",
             "\t\t\t\t\t\tPoint 2\t-0.6\t"})},
};

TEST(CalibrationSheet, TextOfPlainAdjustedAndInvertedSensors) {
    for (const TSheetCase& c : SheetCases) {
        SCOPED_TRACE(c.File);
        const std::string text = CalibrationSheetText(LoadSensor(c.File));
        EXPECT_EQ(text, Join(c.Rows));
        // Row by row as well, so a difference names its row.
        size_t start = 0;
        for (size_t r = 0; r < c.Rows.size(); ++r) {
            const size_t end = text.find("\r\n", start);
            EXPECT_EQ(text.substr(start, end == std::string::npos ? end : end - start), c.Rows[r])
                << "row " << r + 1;
            if (end == std::string::npos) break;
            start = end + 2;
        }
    }
}

TEST(CalibrationSheet, PointRowsRunOnThroughAnAveragedReadingAndEndAtTheFirstEmptyPosition) {
    TOrmSensor sensor;
    sensor.AddPoint(0, 10, 1);
    sensor.AddPoint(2, 30, 3);  // after an averaged reading at 1: a row
    sensor.AddPoint(4, 50, 5);  // after the empty position 3: no row
    sensor.InvertAndSetValuePointsForAverage[1] = 7;
    sensor.InvertAndSetValuePointsForAverageFilled[1] = true;
    const std::string text = CalibrationSheetText(sensor);
    const std::string tail = "Voltage\tSensor Reading\t\t\t\t\t\t\t\r\n"
                             "1\t10\t\t\t\t\t\t\t\r\n"
                             "\t\t\t\t\t\tPoint 2\t7\t\r\n"
                             "3\t30\t\t\t\t\t\t\t";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
