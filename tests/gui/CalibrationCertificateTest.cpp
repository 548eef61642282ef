// The calibration certificate drawn as a PDF and as a picture, and the chart
// page's tidy CSV export of the data it shows.

#include <gtest/gtest.h>

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <string>
#include <vector>

#include "GuiFixture.h"
#include "gui/CalibrationCertificate.h"
#include "gui/ChartPage.h"
#include "interaction/MessageSink.h"
#include "support/FileSizeLimit.h"
#include "sensors/SensorsUnit.h"
#include "util/FileUtils.h"

namespace {

// Certificates are written from sensor files and read back: page objects are counted in the PDF's
// bytes, and rendered pages are searched for dark pixels by column. Writes that must fail aim at
// an existing file, whose old text has to survive. The CSV test drives a TChartPage instead,
// compares its export byte for byte, and uses this sink to count the errors shown, with warnings
// and notes dropped. SetUp provides the GUI application before each test, as Qt needs one to draw
// text.
class TErrors : public TMessageSink {
public:
    void DisplayError(const std::string& text) override { Errors.push_back(text); }
    void DisplayWarning(const std::string&) override {}
    void DisplayInfo(const std::string&) override {}
    std::vector<std::string> Errors;
};

std::string Data(const char* name) { return std::string(ORVANE_TEST_DATA) + "/viewmodel/" + name; }

TOrmSensor Sensor(const char* name) {
    TOrmSensor s;
    // EXPECT, because ASSERT returns without a value and can't be used in a function that returns
    // one. A file that fails to open is reported, and the test goes on with the sensor as it is.
    EXPECT_TRUE(s.OpenFile(Data(name)));
    return s;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class CalibrationCertificateTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
    TScratchFolder Scratch;
};

TEST_F(CalibrationCertificateTest, PdfHasOnePagePerScreenOfPointsAndAFailedWriteKeepsTheOldFile) {
    TOrmSensor many = Sensor("cal_plain.sen");
    // The points lie on a straight line, the second value being 60 times the third less 40.5: at i
    // = 50 they are 19.5 and 1.
    for (int i = 0; i < 120; ++i) many.AddPoint(i, 60 * i * 0.02 - 40.5, i * 0.02);
    const struct {
        const char* Name;
        TOrmSensor Sensor;
        int Pages;
    } cases[] = {{"plain", Sensor("cal_plain.sen"), 1}, {"inverted", Sensor("cal_inverted.sen"), 1},
                 {"120 points", many, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string pdf = (Scratch / "cert.pdf").string();
        std::string error;
        ASSERT_TRUE(WriteCalibrationCertificate(c.Sensor, pdf, error)) << error;
        const std::string bytes = ReadFileText(pdf);
        EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
        EXPECT_GT(bytes.size(), 2000u);
        // The line end in the search text keeps the page tree's "/Type /Pages" from being counted
        // as a page.
        EXPECT_EQ(Count(bytes, "/Type /Page\n"), size_t(c.Pages));
        EXPECT_NE(bytes.find("/MediaBox [0 0 595"), std::string::npos);  // A4 portrait
    }
    // A disk that fills up: the old certificate is kept and the reason named.
    const fs::path kept = Scratch / "kept.pdf";
    WriteFileAtomic(kept, "old certificate");
    std::string error;
    {
        // The limit object lives only in this block, so it is gone before the kept file is read.
        // The 120-point certificate is used because the output has to outgrow 4000 bytes for the
        // write to fail.
        TFileSizeLimit full(4000);
        ASSERT_TRUE(full.Set());
        EXPECT_FALSE(WriteCalibrationCertificate(many, kept.string(), error));
    }
    EXPECT_NE(error.find("kept.pdf"), std::string::npos) << error;
    EXPECT_EQ(ReadFileText(kept), "old certificate");
}

// The first page of a PDF at one pixel per point, on white paper.
QImage FirstPage(const std::string& pdf) {
    QPdfDocument document;
    EXPECT_EQ(document.load(QString::fromStdString(pdf)), QPdfDocument::Error::None) << pdf;
    // A4 is 595 by 842 points, so pixel columns can be compared directly with distances in points.
    QImage page(595, 842, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The render can leave bare paper transparent, which would count as dark, so it is painted
    // over white. The temporary painter ends with this statement, before the image is returned.
    QPainter(&page).drawImage(0, 0, document.render(0, page.size()));
    return page;
}

// Pixels darker than mid grey in the columns [from, to) of the page.
int DarkPixels(const QImage& page, int from, int to) {
    int n = 0;
    // Each comparison adds 1 or 0. The end column is left out, so 595 is the largest value that
    // stays inside the page.
    for (int y = 0; y < page.height(); ++y)
        for (int x = from; x < to; ++x) n += qGray(page.pixel(x, y)) < 128;
    return n;
}

// A template in the program folder lies under the certificate, which is drawn
// inside the template's margins; a template that is not a PDF is named and
// nothing is written.
TEST_F(CalibrationCertificateTest, TemplatePageLiesUnderTheCertificate) {
    const fs::path templateFile = Scratch / CalibrationTemplateFileName;
    {
        // Leaving the block destroys the painter first and then the writer, which completes the
        // PDF before it is used as a template.
        QPdfWriter writer(QString::fromStdString(templateFile.string()));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        // The fill has a grey value of about 198, well above the limit of 128, so the template
        // itself adds no dark pixels to the counts below.
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), QColor(170, 200, 255));
    }
    const TOrmSensor sensor = Sensor("cal_plain.sen");
    const std::string plain = (Scratch / "plain.pdf").string(), framed = (Scratch / "framed.pdf").string();
    std::string error;
    ASSERT_TRUE(WriteCalibrationCertificate(sensor, plain, error)) << error;
    ASSERT_TRUE(WriteCalibrationCertificate(sensor, framed, error, templateFile)) << error;
    const QImage without = FirstPage(plain), with = FirstPage(framed);
    ASSERT_FALSE(without.isNull());
    ASSERT_FALSE(with.isNull());
    EXPECT_EQ(QColor(without.pixel(5, 5)), QColor(Qt::white));
    const QColor corner(with.pixel(5, 5));
    // The three channel differences are added up to allow for rounding: (168, 203, 255) is off by
    // 2 + 3 + 0 = 5 and passes.
    EXPECT_LT(std::abs(corner.red() - 170) + std::abs(corner.green() - 200) + std::abs(corner.blue() - 255), 12)
        << corner.name().toStdString();
    // Our page starts 45 points in; on the template it starts inside the 65-point margin.
    EXPECT_GT(DarkPixels(without, 40, 65), 0);
    EXPECT_EQ(DarkPixels(with, 0, 65), 0);
    EXPECT_GT(DarkPixels(with, 65, 595), 0);

    const fs::path broken = Scratch / "broken.pdf";
    WriteFileAtomic(broken, "not a pdf at all");
    WriteFileAtomic(Scratch / "kept.pdf", "old certificate");
    EXPECT_FALSE(WriteCalibrationCertificate(sensor, (Scratch / "kept.pdf").string(), error, broken));
    // The message must name the template that failed, not the certificate that was to be written.
    EXPECT_NE(error.find("broken.pdf could not be read"), std::string::npos) << error;
    EXPECT_EQ(ReadFileText(Scratch / "kept.pdf"), "old certificate");
}

TEST_F(CalibrationCertificateTest, PictureOfTheFirstPageIsA4WithTextOnIt) {
    const QImage image = CalibrationCertificateImage(Sensor("cal_adjusted.sen"), 840);
    // A4's proportions give the height: 840 * 297 / 210 = 1188.
    EXPECT_EQ(image.size(), QSize(840, 1188));
    int ink = 0;
    // Every second pixel in both directions is looked at, a quarter of the picture, so 2000 hits
    // stand for roughly 8000 dark pixels.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) ink += image.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(ink, 2000);
    // The margins stay white.
    for (int y = 0; y < image.height(); y += 4) EXPECT_EQ(image.pixelColor(8, y), QColor(Qt::white)) << y;
    image.save(QString::fromStdString((Scratch / "certificate.png").string()));
}

TEST_F(CalibrationCertificateTest, ChartPageExportsTheViewsReadingsAsTidyCsv) {
    // The site and the messages are declared before the page that works with them, so they outlive
    // it.
    TSiteDownload site;
    TErrors messages;
    TChartPage page(site, messages, nullptr, "");
    ASSERT_TRUE(page.OpenFile(QString::fromStdString(Data("north.prn"))));
    const fs::path out = Scratch / "north.csv";
    ASSERT_TRUE(page.SaveTidyCsv(QString::fromStdString(out.string())));
    // The 23:00 air reading is a gap and becomes an empty field, while its row stays. Readings
    // have four decimals, the status is a whole number, and lines end in CRLF.
    EXPECT_EQ(ReadFileText(out),
              "time,Air [C],Ground [mm],PARALLEL [Status]\r\n"
              "1999-12-31T22:00:00-05:00,-1.5000,12.0000,1\r\n"
              "1999-12-31T23:00:00-05:00,,12.5000,1\r\n"
              "2000-01-01T00:00:00-05:00,-0.5000,13.0000,1\r\n"
              "2000-01-01T01:00:00-05:00,0.5000,13.5000,0\r\n"
              "2000-01-01T02:00:00-05:00,1.0000,14.0000,1\r\n");
    // No error so far, so the single one counted below comes from the empty export.
    EXPECT_TRUE(messages.Errors.empty());

    // A new, empty view has nothing to export and says so.
    page.NewGraph();
    // The site's files are cleared along with the graph, so none of the data opened earlier is
    // left to export.
    site.Files = TSiteDownloadFiles();
    EXPECT_FALSE(page.SaveTidyCsv(QString::fromStdString((Scratch / "empty.csv").string())));
    ASSERT_EQ(messages.Errors.size(), 1u);
    EXPECT_NE(messages.Errors[0].find("no processed data"), std::string::npos);
    EXPECT_FALSE(fs::exists(Scratch / "empty.csv"));
}

}  // namespace
