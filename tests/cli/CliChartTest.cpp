// orvane-cli chart: a data file's chart drawn without a window, written as a
// picture of the size asked for, and the mistakes it names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "CliProcess.h"
#include "support/QtApplication.h"

namespace {

const std::string NorthPrn = std::string(ORVANE_TEST_DATA) + "/viewmodel/north.prn";
const std::string SamplePrn = std::string(ORVANE_SOURCE_DIR) + "/data/Samples/Sample_GV.prn";

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, which
// the size check in the picture test catches.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads four bytes with the highest first, so 00 00 02 80 gives 640. The cast to an unsigned byte
// matters: a signed 0x80 would be extended and fill the upper bits with ones. Reading past the end
// throws through at().
uint32_t BigEndian(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(b.at(at + i));
    return v;
}
// The same for the lowest byte first, taking the bytes from index 3 down to 0, so 40 01 00 00
// gives 320.
uint32_t LittleEndian(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 4; i-- > 0;) v = v << 8 | static_cast<uint8_t>(b.at(at + i));
    return v;
}

class CliChart : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    // Skipping here keeps the test bodies from running, so a build without chart drawing reports
    // skipped tests, not failures.
    void SetUp() override {
#ifndef ORVANE_CLI_CHART
        GTEST_SKIP() << "orvane-cli is built without the chart drawing (a build without windows)";
#endif
    }
    TScratch Scratch;
};

TEST_F(CliChart, WritesThePictureInTheSizeAndFormatAsked) {
    // The cases cover both ways of writing an option value, "--width 640" and "--width=320", and a
    // run without any size.
    struct TCase {
        std::vector<std::string> Options;
        std::string Out;
    } cases[] = {
        {{"--width", "640", "--height", "400"}, "north.png"},
        {{"--width=320", "--height=240", "--channels", "1,3"}, "north.bmp"},
        {{"--width", "800", "--height", "500", "--days", "0.1"}, "north.pdf"},
        {{}, "north.jpg"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Out);
        const fs::path out = Scratch / c.Out;
        std::vector<std::string> args{"chart", NorthPrn, "--out", out.string()};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TCliResult r = RunCli(Scratch, args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.LastLine(), out.string());
        const std::string b = Bytes(out);
        // Besides catching an empty picture, this guarantees that the fixed offsets read below lie
        // within the data.
        ASSERT_GT(b.size(), 1000u);
        if (out.extension() == ".png") {
            // The first byte of a PNG is not a letter, so the name is compared from the second
            // one. The header chunk follows the 8 byte signature and its own 8 bytes of length and
            // type, which puts the width at 16 and the height at 20.
            EXPECT_EQ(b.substr(1, 3), "PNG");
            EXPECT_EQ(BigEndian(b, 16), 640u);
            EXPECT_EQ(BigEndian(b, 20), 400u);
        } else if (out.extension() == ".bmp") {
            EXPECT_EQ(b.substr(0, 2), "BM");
            // A BMP stores its width at offset 18 and its height at 22, lowest byte first, unlike
            // PNG.
            EXPECT_EQ(LittleEndian(b, 18), 320u);
            EXPECT_EQ(LittleEndian(b, 22), 240u);
        } else if (out.extension() == ".pdf") {
            EXPECT_EQ(b.substr(0, 5), "%PDF-");
            // The page is the picture's size: "/MediaBox [0 0 800.000000 500.000000]".
            const size_t box = b.find("/MediaBox [0 0 ");
            ASSERT_NE(box, std::string::npos);
            // 15 is the length of the text searched for, so this cuts out "800.000000 500.000000".
            // The first stod stops at the blank between the numbers, and the second starts at that
            // blank and skips it.
            const std::string size = b.substr(box + 15, b.find(']', box) - box - 15);
            EXPECT_EQ(std::stod(size), 800.0) << size;
            EXPECT_EQ(std::stod(size.substr(size.find(' '))), 500.0) << size;
        } else {
            // A JPEG starts with FF D8. The casts are needed because a signed char would hold FF
            // as -1. The size is not checked, as this case asks for none.
            EXPECT_EQ(static_cast<uint8_t>(b[0]), 0xFFu);
            EXPECT_EQ(static_cast<uint8_t>(b[1]), 0xD8u);
        }
    }
}

TEST_F(CliChart, NamesWhatIsWrong) {
    const std::string out = (Scratch / "x.png").string();
    // Mistakes in the options end with status 2 and a hint at the help; a series the file lacks,
    // an unsupported picture type or a missing data file ends with status 1 and no hint.
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Message;
    } cases[] = {
        {{"chart", NorthPrn}, 2, "no picture given (--out PICTURE) (see orvane-cli chart --help)"},
        {{"chart", NorthPrn, "--out", out, "--width", "9"}, 2,
         "--width takes a number of pixels from 16 to 20000, not \"9\" (see orvane-cli chart --help)"},
        {{"chart", NorthPrn, "--out", out, "--channels", "2,x"}, 2,
         "\"2,x\" is not a list of series numbers such as 1,3,5-7 (see orvane-cli chart --help)"},
        {{"chart", NorthPrn, "--out", out, "--days", "0"}, 2,
         "--days takes a number of days above 0, not \"0\" (see orvane-cli chart --help)"},
        {{"chart", NorthPrn, "--out", out, "--channels", "4"}, 1,
         NorthPrn + " has 3 series; there is no series 4"},
        {{"chart", NorthPrn, "--out", (Scratch / "x.gif").string()}, 1,
         (Scratch / "x.gif").string() + ": the chart is written as .png, .jpg, .bmp or .pdf"},
        {{"chart", (Scratch / "none.prn").string(), "--out", out}, 1, ""},
    };
    for (const TCase& c : cases) {
        const TCliResult r = RunCli(Scratch, c.Args);
        EXPECT_EQ(r.ExitCode, c.Status) << r.Err;
        // An empty Message marks the case whose exact wording is left open; there only the program
        // and command name are required.
        if (!c.Message.empty()) EXPECT_EQ(r.Err, "orvane-cli chart: " + c.Message + "\n");
        EXPECT_NE(r.Err.find("orvane-cli chart: "), std::string::npos) << r.Err;
        // No refused run may leave a picture behind. The cases share one output path, so a file
        // written by an earlier case would show up here too.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(CliChart, AMissingChartModuleIsOneLineWithTheLoadersReason) {
    // A copy of the program in a folder without the module beside it.
    const fs::path program = Scratch / "bin" / "orvane-cli";
    fs::create_directories(program.parent_path());
    fs::copy_file(fs::path(ORVANE_BIN_DIR) / "orvane-cli", program);
    const fs::path out = Scratch / "north.png";
    // RunProgram is given the copy's path, so it is the program without its module that runs.
    const TCliResult r = RunProgram(Scratch, program, {"chart", NorthPrn, "--out", out.string()});
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    const std::string expected = "orvane-cli chart: the chart module could not be loaded: " +
                                 (Scratch / "bin" / "orvane-cli-chart.so").string() +
                                 ": cannot open shared object file";
    // Only the start is compared, which leaves the loader free to add to its reason. The line
    // count below still rules out a second line.
    EXPECT_EQ(r.Err.substr(0, expected.size()), expected) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
