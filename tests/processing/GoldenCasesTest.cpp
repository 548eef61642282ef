// Every folder under data/processing/golden is one hand-made RAW recording with the
// PRN, CSV, MIN, MAX, AVG and TBZ texts it must give, byte for byte.
//
//   input.raw      the recording
//   case.ini       [Case] FileAge (YYYY-MM-DDTHH:MM:SS), Format (a file of the
//                  folder, optional), Ok (1/0, default 1), Error (expected error
//                  text, optional), Scanner (1/0); plus a "Data Processing"
//                  section with the project options the processor takes
//   expected.prn ... expected.tbz   the expected texts; a missing file means the
//                  text must be empty

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "processing/ProcessRawIntoProject.h"
#include "settings/CommunicationSettings.h"
#include "settings/ProjectConfigIni.h"
#include "settings/ProjectOptions.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

namespace fs = std::filesystem;

namespace {

fs::path GoldenFolder() { return fs::path(ORVANE_TEST_DATA) / "processing" / "golden"; }

std::string ExpectedText(const fs::path& folder, const std::string& ext) {
    std::string text;
    TryReadFileText(folder / ("expected." + ext), text);
    return text;
}

// Shows the first differing line, which is what one needs to read a failure.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    size_t line = 0, start = 0;
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (expected[i] != actual[i]) break;
        if (expected[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    auto lineAt = [&](const std::string& s) {
        if (start >= s.size()) return std::string("<end>");
        size_t e = s.find('\n', start);
        return s.substr(start, e == std::string::npos ? std::string::npos : e - start);
    };
    return "line " + std::to_string(line) + "\n expected: [" + lineAt(expected) +
           "]\n actual:   [" + lineAt(actual) + "]";
}

class GoldenCase : public testing::TestWithParam<std::string> {};

TEST_P(GoldenCase, GivesTheExpectedTexts) {
    const fs::path folder = GoldenFolder() / GetParam();
    TIniFile ini((folder / "case.ini").string());

    TAllCommunicationSettings com;
    TProjectOptions options;
    TAudioOptions audio;
    OpenConfigFromIni(ini, TConfigFolders{folder, folder}, com, options, audio);

    TOrmSensorFormat format;
    std::string formatFile = ini.ReadString("Case", "Format", "");
    if (!formatFile.empty()) {
        std::string error;
        ASSERT_TRUE(format.LoadSensorFmtFile((folder / formatFile).string(), "", &error)) << error;
    } else {
        for (size_t c = 1; c < format.Channel.size(); ++c) format.Channel[c].coef[1] = 1;
        format.Strobe.coef[1] = 1;
    }
    TUnits units;
    if (fs::exists(folder / "units.xml")) units.LoadFromXMLFile(folder / "units.xml");

    TDateTime age = 0;
    ASSERT_TRUE(TryParseISODateTime(ini.ReadString("Case", "FileAge", ""), age));
    TProcessedRaw r = ProcessRawData(ReadFileText(folder / "input.raw"), format, units,
                                     DateTimeToFileDate(age), options,
                                     ini.ReadBool("Case", "Scanner", false));

    EXPECT_EQ(r.Ok, ini.ReadBool("Case", "Ok", true)) << r.ErrorString;
    if (ini.ValueExists("Case", "Error")) EXPECT_EQ(r.ErrorString, ini.ReadString("Case", "Error", ""));
    if (ini.ValueExists("Case", "RemovedBadMUXBanks"))
        EXPECT_EQ(r.RemovedBadMUXBanks, ini.ReadBool("Case", "RemovedBadMUXBanks", false));
    const std::pair<const char*, const std::string*> outputs[] = {
        {"prn", &r.Prn}, {"csv", &r.Csv}, {"min", &r.Min},
        {"max", &r.Max}, {"avg", &r.Avg}, {"tbz", &r.Tbz}};
    for (const auto& [ext, text] : outputs) {
        std::string expected = ExpectedText(folder, ext);
        EXPECT_EQ(expected, *text) << ext << ": " << FirstDifference(expected, *text);
    }
}

std::vector<std::string> CaseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(GoldenFolder()))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Processing, GoldenCase, testing::ValuesIn(CaseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
