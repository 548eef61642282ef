/*
 * Lays out a sensor's calibration record as an A4 certificate and delivers it as a PDF or a
 * picture, and can put the calibration sheet text on the clipboard. The layout class walks the
 * whole certificate for one requested page and paints only what falls on that page. The PDF writer
 * therefore walks it once without a painter to learn the page count, then once more for each page.
 * Saving passes through the file and overwrite questions to a temporary file, which replaces the
 * target only on commit, and then to the system viewer.
 */
#include "CalibrationCertificate.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QSaveFile>
#include <QUrl>
#include <cmath>
#include <functional>
#include <system_error>
#include <vector>

#include "interaction/MessageSink.h"
#include "sensors/SensorsUnit.h"
#include "util/NumberText.h"
#include "viewing/model/CalibrationSheet.h"

namespace fs = std::filesystem;

namespace {

// The page in tenths of a millimetre.
constexpr int PageWidth = 2100, PageHeight = 2970;
// Blocks must end at or above Bottom, which is 2800. The footer line is drawn at 2830, so the
// space between them keeps the body and the footer apart.
constexpr int Left = 160, Right = PageWidth - 160, Top = 150, Bottom = PageHeight - 170;
// Row heights are fixed rather than measured from the font, so a walk without a painter reaches
// the same positions as a walk that draws.
constexpr int TextSize = 34, RowHeight = 50;

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Num(double v, int digits = 15) { return Q(FloatToStrGeneral(v, digits)); }
// An empty entry prints as a dash, so the reader sees that nothing was recorded instead of a label
// with a blank beside it.
QString OrDash(const std::string& s) { return s.empty() ? QString::fromUtf8("\u2013") : Q(s); }

// The polynomial of the sensor at a voltage, in the calibration's unit.
double Fitted(const TOrmSensor& s, double volts) {
    // For a logarithmic sensor the polynomial runs over the natural log of the thermistor's
    // resistance, worked out from the voltage divider. With Resistance 1000, Excitation 2.5 and
    // 1.25 V this is 1000 * 2.5 / 1.25 - 1000 = 1000 ohm, so x is about 6.908.
    double x = volts;
    if (s.Logarithmic) x = std::log(s.Resistance * s.Excitation / volts - s.Resistance);
    double y = 0;
    // Horner's scheme from the highest coefficient down. With coefficients 1, 2, 3 and zeros
    // above, x = 2 gives 3, then 3 * 2 + 2 = 8, then 8 * 2 + 1 = 17, which equals 1 + 2 * 2 + 3 *
    // 4.
    for (int k = 5; k >= 0; --k) y = y * x + s.coef[k];
    return y;
}

// Walks the certificate from top to bottom, breaking pages where the next block
// does not fit, and draws only the blocks of one page. Walking it for page -1
// draws nothing and counts the pages.
class TCertificateLayout {
public:
    // The painter may be null for a counting walk. The sensor is held by reference and must
    // outlive the layout.
    TCertificateLayout(QPainter* painter, const TOrmSensor& sensor, int page)
        : FPainter(painter), FSensor(sensor), FPage(page) {}

    // Walks the certificate once and returns its page count, whatever page was asked for. FCurrent
    // and FY are not reset at the start, so use a new object for each walk.
    int Run();

private:
    // True only while the walk is on the requested page. Painting in the body depends on this, but
    // moving FY must not, or the page breaks of the counting and drawing walks would differ.
    bool Drawing() const { return FPainter && FCurrent == FPage; }
    void Need(int height, const std::function<void()>& onNewPage = {});
    void Font(int size, bool bold);
    void Text(int x, int y, int width, const QString& text, int flags = Qt::AlignLeft);
    void Section(const QString& title);
    void Field(const QString& label, const QString& value, int column = 0, bool wide = false);
    void WideField(const QString& label, const QString& value);
    void Fields(const std::vector<std::pair<QString, QString>>& fields);
    void Title();
    void Footer(int pageCount);
    void PointsHeader();

    QPainter* FPainter;
    const TOrmSensor& FSensor;
    int FPage;
    // The page the walk has reached, counted from 0, and below it the top edge of the next block
    // on that page.
    int FCurrent = 0;
    int FY = Top;
};

// Makes room for a block of the given height before it is drawn. If the block would pass Bottom,
// the walk moves to the top of the next page and onNewPage can repeat a table heading there. A
// block that ends exactly at Bottom still fits. Call it before using FY, because it may change it.
void TCertificateLayout::Need(int height, const std::function<void()>& onNewPage) {
    if (FY + height <= Bottom) return;
    ++FCurrent;
    FY = Top;
    if (onNewPage) onNewPage();
}

// Sets the font even while the walk is on another page, so the right font is already in place when
// the requested page begins. Pixel sizes are in page units, tenths of a millimetre, because the
// painter's window is mapped to the page.
void TCertificateLayout::Font(int size, bool bold) {
    if (!FPainter) return;
    QFont f = FPainter->font();
    f.setPixelSize(size);
    f.setBold(bold);
    FPainter->setFont(f);
}

void TCertificateLayout::Text(int x, int y, int width, const QString& text, int flags) {
    if (Drawing()) FPainter->drawText(QRect(x, y, width, RowHeight), flags | Qt::AlignVCenter, text);
}

void TCertificateLayout::Section(const QString& title) {
    // Asks for 150 units although the heading itself uses 30 + 50 + 12 = 92. The remaining 58 hold
    // one row of 50, so a heading is not left at the foot of a page without a row below it.
    Need(RowHeight * 3);
    FY += 30;
    Font(TextSize + 4, true);
    Text(Left, FY, Right - Left, title);
    FY += RowHeight;
    if (Drawing()) FPainter->drawLine(Left, FY, Right, FY);
    FY += 12;
}

// Draws one label and value at FY without moving FY, which lets Fields put two of them side by
// side. The caller reserves the row and advances afterwards.
void TCertificateLayout::Field(const QString& label, const QString& value, int column, bool wide) {
    const int half = (Right - Left) / 2;
    const int x = Left + column * half;
    // The label takes 380 units and the value starts at 390. Half the text width is 890, so a
    // half-width value gets 490 and ends 10 units before the next column.
    const int width = (wide ? Right - Left : half) - 400;
    Font(TextSize, false);
    Text(x, FY, 380, label);
    // The bold font must be set before the value is shortened, since fontMetrics measures with the
    // painter's current font.
    Font(TextSize, true);
    // A value longer than its place ends in an ellipsis instead of being cut.
    if (Drawing()) Text(x + 390, FY, width, FPainter->fontMetrics().elidedText(value, Qt::ElideRight, width));
}

void TCertificateLayout::WideField(const QString& label, const QString& value) {
    Need(RowHeight);
    Field(label, value, 0, true);
    FY += RowHeight;
}

// Two fields a row.
void TCertificateLayout::Fields(const std::vector<std::pair<QString, QString>>& fields) {
    // Steps in pairs and reserves one row for each pair, so both fields land on the same page.
    // With an odd number of fields the last row leaves its right half empty.
    for (size_t i = 0; i < fields.size(); i += 2) {
        Need(RowHeight);
        Field(fields[i].first, fields[i].second, 0);
        if (i + 1 < fields.size()) Field(fields[i + 1].first, fields[i + 1].second, 1);
        FY += RowHeight;
    }
}

void TCertificateLayout::Title() {
    Font(80, true);
    if (Drawing()) FPainter->drawText(QRect(Left, FY, Right - Left, 110), Qt::AlignLeft | Qt::AlignVCenter,
                                      "Calibration Certificate");
    Font(TextSize, false);
    // Certificate number and sensor name share one row, one aligned right and the other left over
    // the same rectangle.
    Text(Left, FY + 100, Right - Left, "Certificate " + OrDash(FSensor.CalNumber), Qt::AlignRight);
    Text(Left, FY + 100, Right - Left, "Sensor " + OrDash(FSensor.Name));
    FY += 100 + RowHeight + 10;
    // The thick rule needs its own pen. Save and restore bring back the thin pen that the later
    // lines use.
    if (Drawing()) {
        FPainter->save();
        FPainter->setPen(QPen(Qt::black, 6));
        FPainter->drawLine(Left, FY, Right, FY);
        FPainter->restore();
    }
    FY += 10;
}

void TCertificateLayout::PointsHeader() {
    // Four columns of 1780 / 4 = 445 units, each with 20 left free so that right-aligned numbers
    // do not touch the next column.
    const int w = (Right - Left) / 4;
    Font(TextSize, true);
    const QString heads[] = {"Voltage (V)", "Sensor reading", "Fitted value", "Difference"};
    for (int c = 0; c < 4; ++c) Text(Left + c * w, FY, w - 20, heads[c], Qt::AlignRight);
    FY += RowHeight;
    if (Drawing()) FPainter->drawLine(Left, FY, Right, FY);
    FY += 6;
}

void TCertificateLayout::Footer(int pageCount) {
    // Draws on FPage without asking Drawing(), because by the time the total is known the walk has
    // usually moved on to the last page.
    if (!FPainter) return;
    Font(TextSize - 6, false);
    const int y = PageHeight - 140;
    FPainter->drawLine(Left, y, Right, y);
    FPainter->drawText(QRect(Left, y + 10, Right - Left, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       "Sensor " + OrDash(FSensor.Name) + ", certificate " + OrDash(FSensor.CalNumber));
    FPainter->drawText(QRect(Left, y + 10, Right - Left, RowHeight), Qt::AlignRight | Qt::AlignVCenter,
                       QString("Page %1 of %2").arg(FPage + 1).arg(pageCount));
}

int TCertificateLayout::Run() {
    const TOrmSensor& s = FSensor;
    Title();

    Section("Sensor");
    QString kind = "Linear";
    // Only a thermistor shows its resistance and excitation, the two values that Fitted needs for
    // its logarithm.
    if (s.Logarithmic)
        kind = QString("Thermistor, %1 ohm at %2 V excitation").arg(s.Resistance).arg(Num(s.Excitation));
    Fields({{"Name", OrDash(s.Name)},
            {"Engineering units", OrDash(s.EngUnit)},
            {"Channel", QString::number(s.Channel)},
            {"Voltage range", OrDash(s.Range)}});
    WideField("Description", OrDash(s.Desc));
    WideField("Response", kind);

    Section("Serial numbers");
    Fields({{"Vestrel S/N", OrDash(s.VestrelSN)},
            {"Manufacture S/N", OrDash(s.ManufactureSN)},
            {"Datalogger S/N", OrDash(s.DataLoggerSN)},
            {"Order number", OrDash(s.OrderNumber)}});

    Section("Calibration");
    Fields({{"Date of calibration", OrDash(s.CalDate)},
            {"Date of expiry", OrDash(s.CalExpires)},
            {"Calibrated by", OrDash(s.CalBy)},
            {"Calibrated for", OrDash(s.CalFor)},
            {"Certified reference", OrDash(s.CertRef)},
            {"Certificate", OrDash(s.CalNumber)}});

    Section(QString("Curve fit (order %1)").arg(s.order));
    std::vector<std::pair<QString, QString>> coefs;
    // All six coefficients are printed whatever the order of the fit, because Fitted evaluates all
    // six as well.
    for (int k = 0; k <= 5; ++k) coefs.push_back({QString("C%1").arg(k), Num(s.coef[k])});
    Fields(coefs);

    // Adjustment and inversion are tested separately, so a sensor with both marks gets both
    // sections, each with the coefficients recorded for that step.
    if (s.SensorAdjusted) {
        Section("Adjustment");
        std::vector<std::pair<QString, QString>> f = {
            {"Value set", Num(s.SetValueValueToSet)}, {"Sensor reading", Num(s.SetValueCurrentReading)}};
        for (int k = 0; k <= 5; ++k) f.push_back({QString("Old C%1").arg(k), Num(s.SetValueOldCoef[k])});
        Fields(f);
    }
    if (s.SensorInverted) {
        Section("Inversion and adjustment");
        std::vector<std::pair<QString, QString>> f = {{"Value set", Num(s.InvertAndSetValueToSet)},
                                                      {"Sensor reading", Num(s.InvertAndSetValueCurrentReading)}};
        for (int k = 0; k <= 5; ++k) f.push_back({QString("Old C%1").arg(k), Num(s.InvertAndSetValueOldCoef[k])});
        Fields(f);
    }

    Section("Calibration points");
    const int points = s.PointCount();
    if (points == 0) {
        Font(TextSize, false);
        // Needs no page check of its own: Section has just left at least 58 units free and this
        // line takes 50.
        Text(Left, FY, Right - Left, "No calibration points are recorded.");
        FY += RowHeight;
    } else {
        PointsHeader();
        const int w = (Right - Left) / 4;
        for (int i = 0; i < points; ++i) {
            // When a row starts a new page, the column heads are drawn again above it, so each
            // page of the table can be read alone.
            Need(RowHeight, [this] { PointsHeader(); });
            const double fitted = Fitted(s, s.xValue(i));
            // The difference is fitted minus recorded, taken before rounding for print: a fitted
            // 10.25 against a reading of 10.2 gives 0.05. A positive value means the curve lies
            // above the reading.
            const QString cells[] = {Num(s.xValue(i)), Num(s.sValue(i)), Num(fitted, 7),
                                     Num(fitted - s.sValue(i), 4)};
            Font(TextSize, false);
            for (int c = 0; c < 4; ++c) Text(Left + c * w, FY, w - 20, cells[c], Qt::AlignRight);
            FY += RowHeight;
        }
    }

    Section("Notes");
    Font(TextSize, false);
    const QString notes = s.Notes.empty() ? QString("None.") : Q(s.Notes);
    // Keeps notes, signature entry and signing row on one page. They use 4 + 1 + 1 + 1 = 7 rows,
    // so the 8 reserved here are enough and WideField below does not break the page again.
    Need(8 * RowHeight);
    if (Drawing())
        FPainter->drawText(QRect(Left, FY, Right - Left, 4 * RowHeight),
                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, notes);
    FY += 4 * RowHeight;
    WideField("Certification signature", OrDash(s.CalChecksum));
    FY += RowHeight;
    Font(TextSize, false);
    Text(Left, FY, 900, "Signed ______________________");
    Text(Left + (Right - Left) / 2, FY, 900, "Date ______________");
    FY += RowHeight;

    // The page total exists only now, at the end of the walk, so the footer comes last. A page
    // number past the end draws neither body nor footer.
    const int pageCount = FCurrent + 1;
    if (FPainter && FPage < pageCount) Footer(pageCount);
    return pageCount;
}

void MapPage(QPainter& painter, const QRect& device) {
    // Window and viewport scale each direction on its own, so the page fills the given rectangle
    // even if its proportions differ slightly from A4.
    painter.setWindow(0, 0, PageWidth, PageHeight);
    painter.setViewport(device);
    painter.setPen(QPen(Qt::black, 2));
}

}  // namespace

int DrawCalibrationCertificatePage(QPainter& painter, const TOrmSensor& sensor, int page) {
    return TCertificateLayout(&painter, sensor, page).Run();
}

// The first page of the template as a picture of `size`, or an empty one with
// `error` set.
static QImage TemplatePage(const fs::path& templateFile, QSize size, std::string& error) {
    QPdfDocument document;
    const QPdfDocument::Error loaded = document.load(Q(templateFile.string()));
    // A document that loads but has no pages is refused too, since there would be nothing to lay
    // under the certificate.
    if (loaded != QPdfDocument::Error::None || document.pageCount() < 1) {
        const char* reason = loaded == QPdfDocument::Error::FileNotFound        ? "the file was not found"
                             : loaded == QPdfDocument::Error::IncorrectPassword ? "it needs a password"
                             : loaded == QPdfDocument::Error::None              ? "it has no pages"
                                                                                 : "it is not a PDF document";
        error = "The calibration certificate template " + templateFile.string() + " could not be read: " + reason;
        return {};
    }
    QImage page = document.render(0, size);
    if (page.isNull()) error = "The calibration certificate template " + templateFile.string() + " could not be drawn";
    return page;
}

bool WriteCalibrationCertificate(const TOrmSensor& sensor, const std::string& fileName, std::string& error,
                                 const fs::path& templateFile) {
    // Nothing reaches the target name until commit, so each early return below leaves an existing
    // file as it was.
    QSaveFile file(Q(fileName));
    if (!file.open(QIODevice::WriteOnly)) {
        error = "Cannot write " + fileName + ": " + file.errorString().toStdString();
        return false;
    }
    {
        // This inner block ends the painter and the writer before the commit below. The writer
        // still holds the file as its output until then.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Margins and resolution must be set before the size is read: width() and height() cover
        // only the area inside the margins, in dots of the current resolution.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        writer.setTitle("Calibration certificate " + Q(sensor.CalNumber));
        writer.setCreator("Orvane");
        const QRect device(0, 0, writer.width(), writer.height());
        QImage background;
        QRect content = device;
        if (!templateFile.empty()) {
            background = TemplatePage(templateFile, device.size(), error);
            if (background.isNull()) {
                file.cancelWriting();
                return false;
            }
            // Inside the template's margins, given in points (72 to the inch).
            const double px = writer.resolution() / 72.0;
            // At 300 dots to the inch px is about 4.17, so the content starts at 270, 166. It is
            // 479 dots narrower (65 + 50 points) and 333 shorter (40 + 40 points) than the sheet.
            content = QRect(int(65 * px), int(40 * px), device.width() - int(115 * px),
                            device.height() - int(80 * px));
        }
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = "Cannot draw the certificate into " + fileName;
            file.cancelWriting();
            return false;
        }
        // A null painter and page -1 make this a pure count. The result is at least 1, so even a
        // sparse sensor gives a page.
        const int pages = TCertificateLayout(nullptr, sensor, -1).Run();
        for (int page = 0; page < pages; ++page) {
            // The painter's begin has already opened the first page, so a new one is started only
            // from the second on.
            if (page > 0) writer.newPage();
            if (!background.isNull()) {
                // The mapping of the previous page is still active here. Without the reset, the
                // template would be drawn inside the content rectangle instead of over the whole
                // sheet.
                painter.resetTransform();
                painter.setWindow(device);
                painter.setViewport(device);
                painter.drawImage(device, background);
            }
            MapPage(painter, content);
            DrawCalibrationCertificatePage(painter, sensor, page);
        }
        painter.end();
    }
    if (!file.commit()) {
        error = "Cannot write " + fileName + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

QImage CalibrationCertificateImage(const TOrmSensor& sensor, int width) {
    // Multiplying before dividing keeps the A4 proportion in whole numbers: a width of 700 gives
    // 700 * 2970 / 2100 = 990.
    QImage image(width, width * PageHeight / PageWidth, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    MapPage(painter, image.rect());
    DrawCalibrationCertificatePage(painter, sensor, 0);
    return image;
}

void SaveCalibrationCertificate(QWidget* parent, const TOrmSensor& sensor, const fs::path& programFolder,
                                TMessageSink& messages) {
    // The folder follows today's year, not the calibration date of the sensor. A failure to create
    // it is not reported here; the dialog opens all the same.
    const fs::path folder = CalibrationCertificateFolder(programFolder, QDate::currentDate().year());
    std::error_code ec;
    fs::create_directories(folder, ec);
    QFileDialog dialog(parent, "Save calibration certificate to PDF", Q(folder.string()),
                       " Portable document format (*.pdf)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("pdf");
    // The dialog's own overwrite question is switched off because the warning below asks it, with
    // No as the default answer.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile("Test");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString name = dialog.selectedFiles().first();
    if (QFileInfo::exists(name) &&
        QMessageBox::warning(parent, QApplication::applicationName(),
                             "The file " + name + " already exists.  Do you want to overwrite the existing file?",
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    std::string error;
    const fs::path templateFile = programFolder / CalibrationTemplateFileName;
    // An empty path tells the writer to use a plain sheet, so a missing template is not an error,
    // while one that exists but cannot be read is.
    if (!WriteCalibrationCertificate(sensor, name.toStdString(), error,
                                     fs::is_regular_file(templateFile) ? templateFile : fs::path()) ||
        !QFileInfo::exists(name)) {
        messages.DisplayError("There was a error trying to write the calibration certificate " +
                              name.toStdString() + " does not exists." +
                              (error.empty() ? "" : " (" + error + ")"));
        return;
    }
    // The certificate is already written at this point; a failure here concerns only the viewer
    // and leaves the file in place.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(name)))
        messages.DisplayError("You need a program to read pdf files to view  the calibration certificate");
}

void CopyCalibrationSheet(const TOrmSensor& sensor) {
    QApplication::clipboard()->setText(Q(CalibrationSheetText(sensor)));
}

namespace {

// Returns true only with a sensor that was read. Cancelling gives false without a message, while a
// failed read gives false after showing one.
bool AskSensorFile(QWidget* parent, const fs::path& sensorFolder, TMessageSink& messages, TOrmSensor& sensor) {
    const QString file = QFileDialog::getOpenFileName(parent, "Open sensor", Q(sensorFolder.string()),
                                                      "Orvane Sensor Files (*.sen)");
    if (file.isEmpty()) return false;
    std::string error;
    // Checked before opening, so a missing file or a folder name gets its own reason and OpenFile
    // is not called on it.
    if (!QFileInfo(file).isFile()) error = "no such file";
    if (error.empty() && sensor.OpenFile(file.toStdString(), &error)) return true;
    messages.DisplayError("Cannot read the sensor file " + file.toStdString() + ": " + error);
    return false;
}

}  // namespace

void CalibrationCertificateOfSensorFile(QWidget* parent, const fs::path& sensorFolder,
                                        const fs::path& programFolder, TMessageSink& messages) {
    TOrmSensor sensor;
    if (AskSensorFile(parent, sensorFolder, messages, sensor))
        SaveCalibrationCertificate(parent, sensor, programFolder, messages);
}

void CalibrationSheetOfSensorFile(QWidget* parent, const fs::path& sensorFolder, TMessageSink& messages) {
    TOrmSensor sensor;
    if (AskSensorFile(parent, sensorFolder, messages, sensor)) CopyCalibrationSheet(sensor);
}
