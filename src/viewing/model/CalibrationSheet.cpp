/*
 * Lays out a sensor's calibration as rows of tab-separated cells, gathered in a list and joined at
 * the end. The upper rows and the point table carry optional adjustment and inversion columns,
 * which go through Group so that they keep their width when absent. In the upper rows the sensor's
 * two flags decide whether a group is filled; in the point rows each reading's own mark does. The
 * text is only built here, and the sensor is not changed.
 */
#include "viewing/model/CalibrationSheet.h"

#include <vector>

#include "sensors/SensorsUnit.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

constexpr char Tab = '\t';
// Must hold as many TABs as a filled group, or the columns to its right would shift.
const std::string NoGroup = "\t\t\t";  // a group the sensor does not record

std::string Num(double value) { return FloatToStrGeneral(value, 15); }

// T label T value T, or three TABs when the flag is clear.
std::string Group(bool present, const std::string& label, const std::string& value) {
    // The preceding cell already ends with a TAB, so the leading one here leaves an empty column
    // as a spacer. "Old C0" with "1.5" gives "\tOld C0\t1.5\t".
    return present ? Tab + label + Tab + value + Tab : NoGroup;
}

// The list of marks may be shorter than the point range; positions past its end count as not
// filled.
bool AverageFilled(const std::vector<bool>& marks, int i) {
    return i < static_cast<int>(marks.size()) && marks[i];
}

}  // namespace

std::string CalibrationSheetText(const TOrmSensor& s) {
    const bool adj = s.SensorAdjusted, inv = s.SensorInverted;
    std::vector<std::string> rows;
    rows.push_back("Name\t" + s.Name + Tab);
    rows.push_back("Engineering Units\t" + s.EngUnit + Tab);
    rows.push_back("Description\t" + s.Desc + Tab);
    rows.push_back("Channel\t" + IntToStr(s.Channel) + Tab);
    rows.push_back("Voltage Range\t" + s.Range + Tab);
    // The std::string is needed because two character pointers cannot be added.
    rows.push_back(std::string("Logarithmic\t") + (s.Logarithmic ? "True" : "False") + Tab);
    rows.push_back("Resistance\t" + IntToStr(s.Resistance) + Tab + Group(adj, "Adjustment", "") +
                   Group(inv, "Inversion and Adjustment", ""));
    rows.push_back("Excitation\t" + Num(s.Excitation) + Tab +
                   Group(adj, "Value Set", Num(s.SetValueValueToSet)) +
                   Group(inv, "Value Set", Num(s.InvertAndSetValueToSet)));
    // The second TAB stands for an empty value cell, which keeps the groups under those of the
    // rows above.
    rows.push_back("Sensor Curve Fit\t\t" +
                   Group(adj, "Sensor Reading", Num(s.SetValueCurrentReading)) +
                   Group(inv, "Sensor Reading", Num(s.InvertAndSetValueCurrentReading)));
    rows.push_back("Order\t" + IntToStr(s.order) + Tab);
    for (int k = 0; k <= 5; ++k) {
        const std::string n = IntToStr(k);
        rows.push_back("C" + n + Tab + Num(s.coef[k]) + Tab +
                       Group(adj, "Old C" + n, Num(s.SetValueOldCoef[k])) +
                       Group(inv, "Old C" + n, Num(s.InvertAndSetValueOldCoef[k])));
    }
    // Holds pointers to the sensor's own strings, which outlive the table. The rows made from it
    // have no closing TAB and no groups.
    const std::pair<const char*, const std::string*> papers[] = {
        {"Vestrel S/N", &s.VestrelSN},          {"Manufacture S/N", &s.ManufactureSN},
        {"Datalogger S/N", &s.DataLoggerSN},    {"Certified Reference", &s.CertRef},
        {"Calibration Certificate", &s.CalNumber}, {"Order Number", &s.OrderNumber},
        {"Date of Calibration", &s.CalDate},    {"Date of Expiry", &s.CalExpires},
        {"Calibrated by", &s.CalBy},            {"Calibrated for", &s.CalFor},
        {"Certification Signature", &s.CalChecksum}};
    for (const auto& [label, value] : papers) rows.push_back(label + std::string(1, Tab) + *value);
    rows.push_back("Manufacture Curve Fit");
    for (int k = 0; k <= 5; ++k) rows.push_back("M" + IntToStr(k) + Tab + Num(s.mcoef[k]));
    rows.push_back("Zero Voltage\t" + Num(s.VoltsZero));
    rows.push_back("Span Voltage\t" + Num(s.VoltsSpan));
    rows.push_back("Zero Units\t" + Num(s.UnitsZero));
    rows.push_back("Span Units\t" + Num(s.UnitsSpan));
    // With the 38 rows above, this gap puts the table heading in row 49 and point 1 in row 50, as
    // long as no field contains a line break.
    for (int k = 0; k < 10; ++k) rows.emplace_back();
    rows.push_back("Voltage\tSensor Reading\t" + Group(adj, "Averaged Points", "") +
                   Group(inv, "Averaged Points", ""));
    // MaxPoints is itself a valid position, so up to MaxPoints + 1 rows can appear.
    for (int i = 0; i <= MaxPoints; ++i) {
        const bool point = s.xExists(i) && s.sExists(i);
        const bool adjusted = AverageFilled(s.SetValuePointsForAverageFilled, i);
        const bool inverted = AverageFilled(s.InvertAndSetValuePointsForAverageFilled, i);
        // The first wholly empty position ends the table, even if a later one is filled.
        if (!point && !adjusted && !inverted) break;
        const std::string label = "Point " + IntToStr(i + 1);
        // A missing point leaves two empty cells so that its averages stay in their columns. The
        // averaged values are read only where their mark is set.
        rows.push_back((point ? Num(s.xValue(i)) + Tab + Num(s.sValue(i)) + Tab : "\t\t") +
                       Group(adjusted, label, adjusted ? Num(s.SetValuePointsForAverage[i]) : "") +
                       Group(inverted, label, inverted ? Num(s.InvertAndSetValuePointsForAverage[i]) : ""));
    }
    std::string text;
    for (size_t r = 0; r < rows.size(); ++r) {
        // The break goes between rows, so the text does not end with one.
        if (r > 0) text += "\r\n";
        text += rows[r];
    }
    return text;
}

std::filesystem::path CalibrationCertificateFolder(const std::filesystem::path& programFolder,
                                                   int year) {
    return programFolder / "Cals" / IntToStr(year);
}
