// orvane-cli calibration-sheet FILE.sen [--out FILE]: the sensor's calibration
// sheet exactly as the sensor page's "Copy For Excel" puts it on the clipboard
// (rows separated by CR LF, cells by TAB).

#include <cstdio>
#include <filesystem>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "sensors/SensorsUnit.h"
#include "util/FileUtils.h"
#include "viewing/model/CalibrationSheet.h"

namespace {

const char* const CalibrationSheetHelp =
    "Usage: orvane-cli calibration-sheet FILE.sen [--out FILE]\n"
    "\n"
    "Writes the sensor's calibration sheet as the sensor page copies it for the\n"
    "spreadsheet: rows separated by CR LF, cells by TAB, numbers with up to 15\n"
    "significant digits; the adjustment and inversion columns are three empty cells\n"
    "each when the sensor records none.\n"
    "\n"
    "Options:\n"
    "  --out FILE   write the text to FILE (through a temporary file) instead of\n"
    "               standard output\n"
    "\n"
    "Exit status: 0 written; 1 the sensor file cannot be read or the output cannot\n"
    "be written; 2 wrong arguments.\n";

// Hands the status back so that a caller can report and leave in one return statement.
int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "orvane-cli calibration-sheet: %s\n", message.c_str());
    return status;
}

}  // namespace

int CliCalibrationSheet(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(CalibrationSheetHelp, stdout);
        return 0;
    }
    std::string sensorFile, out, error;
    TCliArgs()
        .Value("--out", out)
        .Positional(sensorFile, "more than one sensor file given")
        .Parse(argc, argv, error);
    if (error.empty() && sensorFile.empty()) error = "no sensor file given";
    // Wrong usage gives 2 and points to the help, while the file problems below give 1 without
    // that hint.
    if (!error.empty())
        return Fail(2, error + " (see orvane-cli calibration-sheet --help)");

    // The error_code overload keeps the file test from throwing; a path that cannot be examined is
    // then reported like a missing file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sensorFile, ec))
        return Fail(1, "Cannot read " + sensorFile + ": no such file");
    TOrmSensor sensor;
    if (!sensor.OpenFile(sensorFile, &error)) return Fail(1, sensorFile + ": " + error);
    // The whole sheet is built before any output begins, so a sensor file that fails to open
    // leaves an existing --out file untouched.
    const std::string text = CalibrationSheetText(sensor);
    if (out.empty()) {
        // Written by length and with no added line end, so the output holds just the sheet's own
        // separators.
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Buffered text may reach the device only at the flush, so a full disk or closed pipe can
        // first show up here; it gives status 1.
        return std::fflush(stdout) == 0 ? 0 : Fail(1, "cannot write to standard output");
    }
    // A failed write is reported with the result's own message and gives status 1.
    const TResult written = TryWriteFileAtomic(out, text);
    if (!written.ok()) return Fail(1, written.Message());
    return 0;
}
