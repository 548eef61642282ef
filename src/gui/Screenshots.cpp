/*
 * Renders the program's windows and dialogs into PNG files in a given folder, filled with made-up
 * logger and sensor data. WriteScreenshots builds a main window per edition on a temporary folder
 * tree, brings it into the state wanted and hands each widget to one `save` lambda, which grabs
 * it, counts it and keeps the first error. The same lambda goes to the drawing functions of other
 * units, so their pictures enter the same count. The main window and splash are drawn for the
 * three editions, the remaining dialogs for edFull alone. Later pictures build on the window state
 * that earlier steps leave, so the order matters.
 */
#include "Screenshots.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <memory>

#include "CalibrationCertificate.h"
#include "ChartPage.h"
#include "MainWindow.h"
#include "MenuWindowPictures.h"
#include "PresetWindows.h"
#include "ProgressWindow.h"
#include "ProjectWindowPictures.h"
#include "SentrelPage.h"
#include "SplashForm.h"
#include "StatusPage.h"
#include "SetupPage.h"
#include "sensors/SensorsUnit.h"
#include "CalibrateSensorDialog.h"
#include "SetValueWizardDialog.h"
#include "util/DateTimeUtils.h"
#include "util/NumberText.h"

namespace fs = std::filesystem;

namespace {

// The result names both the picture files and the edition's folder in the scratch tree, so two
// editions must not share a name or one would overwrite the other's pictures.
const char* EditionFileName(TEdition e) {
    return e == edViewer ? "lumora" : e == edSingleLogger ? "sentrel" : "orvane";
}

// A KB16 at a river site: eight channels every fifteen minutes, memory half used.
TDecodedLoggerHeader SampleHeader() {
    TDecodedLoggerHeader d;
    d.UnitNumber = 12;
    d.UnitDescription = "WEIR NORTH";
    d.IsKB16 = true;
    d.ROMVer40 = true;
    d.StopOnMemFull = true;
    d.SampleRate = {0, 15, 0};
    d.LastRecording = {14, 30, 0};
    d.WarmUp = 8;
    d.MaxRAM = 32768;
    // The pointers span 16208 - 160 = 16048 of 32768, a little under half.
    d.MemStartPointer = 160;
    d.MemStopPointer = 16208;
    d.MainBatteryVolt = 8.93;
    d.AUXBatteryVolt = 12.6;
    d.AnalogsEnabled = true;
    // Channels count from 1 here, so index 0 stays unset.
    for (int n = 1; n <= 8; ++n) d.AnalogActive[n] = true;
    d.Analog5VoltScale[1] = d.Analog5VoltScale[2] = true;
    d.AccumActive[1] = d.AccumEnabled = true;
    // The sample goes through the header's byte form and back, so the pictures show what the
    // decoder makes of those bytes and not the fields as typed above. The buffer starts zeroed,
    // which gives a defined value to a byte the encoder leaves alone.
    TLoggerHeader bytes{};
    EncodeLoggerHeader(d, bytes);
    return DecodedLoggerHeader(bytes);
}

// A thermistor calibrated at five points, adjusted once in the field.
TOrmSensor SampleSensor() {
    TOrmSensor s;
    s.Name = "Ground 1";
    s.EngUnit = "C";
    s.Desc = "Ground temperature at 0.5 m";
    s.Channel = 3;
    s.Range = "2.5V";
    s.Logarithmic = true;
    s.Resistance = 10000;
    s.Excitation = 2.5;
    s.VestrelSN = "VT-20417";
    s.ManufactureSN = "TH-88123";
    s.DataLoggerSN = "1234";
    s.CertRef = "NIST 231-0042";
    s.CalNumber = "CAL-2026-118";
    s.OrderNumber = "PO 5521";
    s.CalDate = "2026-03-01";
    s.CalExpires = "2027-03-01";
    s.CalBy = "J. Smith";
    s.CalFor = "River Board";
    s.CalChecksum = "7F3A-19C2";
    s.Notes = "Calibrated in a stirred water bath against the certified reference thermometer.";
    s.order = 1;
    s.coef = {197.69, -18.75, 0, 0, 0, 0};
    // Each voltage must stay between 0 and the 2.5 V excitation, or the logarithm below gets an
    // argument that is not positive.
    const double volts[] = {0.42, 0.81, 1.25, 1.69, 2.08};
    for (int i = 0; i < 5; ++i) {
        // Takes the logarithm of the resistance that the voltage implies. At 1.25 V that is 10000
        // * 2.5 / 1.25 - 10000 = 10000, so x is about 9.2103 and 197.69 - 18.75 * x about 24.996.
        // Point 2 is even, so 0.02 comes off and 24.98 is stored. The alternating 0.02 keeps the
        // points slightly off the curve, so the fit has visible errors.
        const double x = std::log(s.Resistance * s.Excitation / volts[i] - s.Resistance);
        s.AddPoint(i, RoundTo(s.coef[0] + x * s.coef[1] + 0.02 * (i % 2 ? 1 : -1), 2), volts[i]);
    }
    s.SensorAdjusted = true;
    // These figures belong together: the reading was 0.08 above the value to set, so the first
    // coefficient fell from 197.77 to the 197.69 given above.
    s.SetValueValueToSet = 0.0;
    s.SetValueCurrentReading = 0.08;
    s.SetValueOldCoef = {197.77, -18.75, 0, 0, 0, 0};
    return s;
}

// Handling one event can post another, such as a layout change that asks for a repaint. Several
// passes let those follow-ups run before a widget is grabbed.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

int WriteScreenshots(const TMainWindowSetup& setup, const std::string& folder, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder itself decides, not the result of creating it, so one that already exists is
    // accepted. The error code only adds the system's reason to the message.
    if (!fs::is_directory(folder)) {
        error = "cannot create the folder " + folder + (ec ? ": " + ec.message() : "");
        return -1;
    }
    // The folder is deleted when this object goes out of scope. Declared ahead of the loop, it
    // outlives the windows that work in it.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        error = "no temporary folder for the pictures' program folder";
        return -1;
    }
    const fs::path root = scratch.path().toStdString();
    int written = 0;
    bool failed = false;
    // A failed picture does not end the run: the others are still attempted, `error` keeps the
    // first path that failed, and the function returns -1 at the end.
    auto save = [&](QWidget& widget, const std::string& name) {
        Settle();
        const std::string file = (fs::path(folder) / (name + ".png")).string();
        if (widget.grab().save(QString::fromStdString(file), "PNG")) ++written;
        else if (!failed) {
            failed = true;
            error = "cannot write " + file;
        }
    };

    for (TEdition edition : {edFull, edViewer, edSingleLogger}) {
        TMainWindowSetup s = setup;
        s.Edition = edition;
        // Each edition gets its own subtree, so what one window writes there does not turn up in
        // the next one's pictures. Only the temp folder is shared.
        s.Env.ProgramFolder = root / EditionFileName(edition) / "program";
        s.Env.OneLogFolder = root / EditionFileName(edition) / "1log";
        s.Env.DefaultProjectFolder = root / EditionFileName(edition) / "Vestrel";
        s.Env.DocumentsFolder = root / EditionFileName(edition) / "Documents";
        s.Env.TempFolder = root / "tmp";
        fs::create_directories(s.Env.TempFolder, ec);
        // The program folder has to be filled before the window is built on it; the chart step
        // below opens its sample from the same folder.
        SeedProgramFolder(s.Env.ProgramFolder, InstalledShareFolder());
        s.Ports = {"COM1", "COM3", "/dev/ttyUSB0"};
        s.FindPorts = false;
        s.Unattended = true;
        TMainWindow window(s);
        window.resize(1366, 768);
        window.show();
        save(window, std::string("main-window-") + EditionFileName(edition));
        TSplashPicture splash(edition);
        save(splash, std::string("splash-") + EditionFileName(edition));
        if (edition == edSingleLogger)
            DrawSentrelPage(window, save, [&window] {
                // A TDateTime counts days, so 1.0 / 96 is 24 h / 96 = 15 minutes, the sample rate
                // set in SampleHeader.
                const TDateTime now = Now();
                if (auto* status = window.findChild<TStatusPageWidget*>())
                    status->ShowRead(SampleHeader(), MakeKB16DateTime(now, now + 1.0 / 96), true);
            });
        if (edition != edFull) continue;

        window.MoreButtonClick();
        window.SelectButton(window.Button("&Data"));
        save(window, "main-window-orvane-more");
        // The chart page with the sample data processed from the sample RAW file.
        if (auto* chart = window.findChild<TChartPage*>()) {
            const fs::path sample = s.Env.ProgramFolder / "Samples" / "Sample_GV.prn";
            // When the sample does not open, both chart pictures are left out without setting
            // `error`; the count is simply lower.
            if (chart->OpenFile(QString::fromStdString(sample.string()))) {
                save(window, "chart-page");
                std::unique_ptr<QPrintPreviewDialog> preview(chart->MakePrintPreview());
                preview->resize(1000, 700);
                preview->show();
                save(*preview, "chart-print-preview");
                preview->hide();
            }
        }
        if (QMenu* logger = window.Menu("Logger")) {
            // The menu is grabbed without being popped up, so it has to be given its proper size
            // first.
            logger->adjustSize();
            save(*logger, "menu-logger");
        }
        if (auto* status = window.findChild<TStatusPageWidget*>()) {
            window.SelectButton(window.Button("Setu&p"));
            const TDateTime now = Now();
            status->ShowRead(SampleHeader(), MakeKB16DateTime(now, now + 1.0 / 96), true);
            save(window, "status-page");
            // A QTabWidget keeps its pages inside an inner stack, so the direct parent is not the
            // tab widget and the search climbs until it meets one. Without one, `up` ends as null
            // and the setup picture is skipped.
            QWidget* up = status->parentWidget();
            while (up && !qobject_cast<QTabWidget*>(up)) up = up->parentWidget();
            if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
                tabs->setCurrentIndex(1);
                save(window, "setup-page");
                // Back to the first tab, so the pictures that follow do not start from the setup
                // page.
                tabs->setCurrentIndex(0);
            }
        }
        SaveProjectWindowPictures(window, save);
        {
            // The certificate is drawn as an image and not as a widget, so it cannot go through
            // `save` and repeats its counting and error handling here.
            const std::string file = (fs::path(folder) / "calibration-certificate.png").string();
            if (CalibrationCertificateImage(SampleSensor(), 1240).save(QString::fromStdString(file), "PNG"))
                ++written;
            else if (!failed) {
                failed = true;
                error = "cannot write " + file;
            }
        }
        DrawPresetWindows(window, save);
        SaveMenuWindowPictures(window, save);
        for (TWizardKind kind : {wkSetValue, wkInvertAndSetValue})
            if (auto wizard = SampleSetValueWizard(window, kind))
                save(*wizard, kind == wkSetValue ? "wizard-set-value" : "wizard-invert-and-set-value");
        if (auto calibrate = SampleCalibrateSensor(window)) save(*calibrate, "calibrate-sensor");
        TAboutBox about(edition, &window);
        save(about, "about");
        TProgressWindow& progress = window.ProgressWindow();
        progress.ShowOperation("Downloading site");
        progress.SetState("Downloading site - Reading memory", "Sector 2 of 4", 45, true);
        save(progress, "progress");
        // Ends the made-up operation so that the window is not left with one in progress.
        progress.EndOperation();
        QMessageBox question(QMessageBox::Question, "Orvane 4",
                             "The file /home/user/Vestrel/TXT/Site_012_WEIR.prn already exists.  Would you like "
                             "to replace the existing file?",
                             QMessageBox::Yes | QMessageBox::No, &window);
        // A message box takes its size (and wraps its text) when it is shown.
        question.show();
        save(question, "question");
        question.hide();
        QMessageBox message(QMessageBox::Critical, "Orvane 4", "Could not open COM3.", QMessageBox::Ok, &window);
        message.show();
        save(message, "message");
        message.hide();
    }
    return failed ? -1 : written;
}
