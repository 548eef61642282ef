/*
 * Dialogs that read and set a logger's clock, accumulators and strobe count, and send it a
 * configuration file. Each collects its values on the GUI thread and passes a job to the worker's
 * RunOnLink, which is done only when a request source exists and the worker is not busy. Inside
 * the job, PresetsOf turns the open visit into the preset operations. Readings come back through
 * queued calls to the GUI thread, guarded by a QPointer because the window may be gone by then.
 * The jumpstart window borrows the clock window when the chosen file starts the logger after a
 * delay.
 */
#include "PresetWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "DialogPrompt.h"
#include "FillTimeWindow.h"
#include "LoggerWorker.h"
#include "interaction/ApplicationState.h"
#include "operations/PresetOperations.h"
#include "operations/SetupPageModel.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

TDateTime FromQt(const QDate& d, const QTime& t) {
    // A TDateTime counts days, with the time of day as a fraction: 12:00:00 adds 0.5 to the date.
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), 0);
}

TPresetOperations PresetsOf(TSiteVisitController& visit) {
    const TSiteVisitContext& c = visit.Context();
    TPresetOperations presets({c.Logger, c.Prompt, c.Messages, visit.ShouldRetryOnComError, {}});
    // Holds `visit` by reference, so the returned object may be used only inside the link job that
    // received the visit.
    presets.UpdateConfig = [&visit](int from, int to) { return visit.UpdateConfig(from, to); };
    return presets;
}

}  // namespace

// ---- "Set Clock" -------------------------------------------------------------------

TSetClockWindow::TSetClockWindow(TPageServices& services, QWidget* parent)
    : QDialog(parent), FServices(services) {
    setObjectName("SetLoggerClockForm");
    setWindowTitle("Set Clock");
    auto* top = new QVBoxLayout(this);
    auto* current = new QGroupBox("Current Logger Data && Time:");
    auto* currentRow = new QHBoxLayout(current);
    FLoggerDate = new QLabel("???");
    FLoggerTime = new QLabel("???");
    FLoggerDate->setObjectName("LoggerDate");
    FLoggerTime->setObjectName("LoggerTime");
    currentRow->addWidget(FLoggerDate);
    currentRow->addWidget(FLoggerTime);
    top->addWidget(current);

    auto* fresh = new QGroupBox("New Datalogger Data && Time:");
    auto* freshRow = new QHBoxLayout(fresh);
    FDate = new QDateEdit(QDate::currentDate());
    FDate->setDisplayFormat("MM/dd/yy");
    FTime = new QTimeEdit(QTime::currentTime());
    FTime->setDisplayFormat("hh:mm:ss");
    FSynch = new QCheckBox("Synch with CPU clock");
    FSynch->setChecked(true);
    freshRow->addWidget(FDate);
    freshRow->addWidget(FTime);
    freshRow->addWidget(FSynch);
    top->addWidget(fresh);

    FNextGroup = new QGroupBox("Next recording at:");
    auto* nextRow = new QHBoxLayout(FNextGroup);
    FNext = new QTimeEdit;
    FNext->setDisplayFormat("hh:mm:ss");
    nextRow->addWidget(FNext);
    top->addWidget(FNextGroup);

    auto* buttons = new QHBoxLayout;
    auto* send = new QPushButton("Send");
    auto* cancel = new QPushButton("Cancel");
    buttons->addStretch(1);
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(send, &QPushButton::clicked, this, [this] { Send(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FSynch, &QCheckBox::clicked, this, [this] { SynchClicked(); });

    FSynchTimer = new QTimer(this);
    FSynchTimer->setInterval(1000);
    connect(FSynchTimer, &QTimer::timeout, this, [this] { SynchTick(); });
    FTicker = new QTimer(this);
    FTicker->setInterval(1000);
    connect(FTicker, &QTimer::timeout, this, [this] {
        // One second as a fraction of a day. The logger's clock is read once and then carried
        // forward here, without asking the logger again. While the box is checked only the value
        // advances, as SynchTick already redraws the label every second.
        FLoggerClock += 1.0 / 86400;
        if (!FSynch->isChecked() && FLoggerClockValid) ShowLoggerTime(FLoggerClock, true);
    });
    connect(this, &QDialog::finished, this, [this] {
        FSynchTimer->stop();
        FTicker->stop();
    });
    const TKB16TimeReading next = NextWholeHour(Now());
    FNext->setTime(QTime(next.Hour, next.Min, next.Sec));
    SetNextRecordingShown(false);
    SynchClicked();
}

// The group's enabled state doubles as the window's mode: Send tests it to decide whether to pass
// on a next recording time or to set the clock itself.
void TSetClockWindow::SetNextRecordingShown(bool shown) {
    FNextGroup->setVisible(shown);
    FNextGroup->setEnabled(shown);
    resize(width(), shown ? 300 : 250);
}

// Wired to `clicked`, which setChecked does not emit, so the constructor and Open call it
// themselves to bring the fields and the timer in line with the box.
void TSetClockWindow::SynchClicked() {
    const bool synch = FSynch->isChecked();
    FDate->setEnabled(!synch);
    FTime->setEnabled(!synch);
    if (synch) {
        // The first tick is made by hand; otherwise the fields would show an old time for the
        // timer's first second.
        SynchTick();
        FSynchTimer->start();
    } else {
        FSynchTimer->stop();
    }
}

void TSetClockWindow::SynchTick() {
    const QDateTime now = QDateTime::currentDateTime();
    FDate->setDate(now.date());
    FTime->setTime(now.time());
    if (FLoggerClockValid) ShowLoggerTime(FLoggerClock, true);
}

// Serves both a new reading and the redraws of the two timers, which pass FLoggerClock back in. An
// invalid time shows question marks and does not start the ticker.
void TSetClockWindow::ShowLoggerTime(TDateTime loggerTime, bool valid) {
    FLoggerClock = loggerTime;
    FLoggerClockValid = valid;
    FLoggerDate->setText(valid ? Q(FormatDateTime("mm/dd/yy", loggerTime)) : "???");
    // Minutes are "nn" here because "mm" stands for the month, as in the line above.
    FLoggerTime->setText(valid ? Q(FormatDateTime("hh:nn:ss", loggerTime)) : "???");
    // Starting a running QTimer restarts its interval. SynchTick comes here every second, so
    // without this test it could keep putting off the ticker and the logger's time would stand
    // still.
    if (valid && !FTicker->isActive()) FTicker->start();
}

TDateTime TSetClockWindow::ChosenTime() const {
    // Synchronised: the computer's clock at the moment of sending.
    if (FSynch->isChecked()) return Now();
    return FromQt(FDate->date(), FTime->time());
}

// The window is reused, so everything left from the last opening is reset first. The reading then
// runs in the background while exec() shows the window, and its result replaces the question marks
// when it arrives. With the worker busy the window still opens, just without a reading.
void TSetClockWindow::Open(bool nextRecording) {
    SetNextRecordingShown(nextRecording);
    const TKB16TimeReading next = NextWholeHour(Now());
    FNext->setTime(QTime(next.Hour, next.Min, next.Sec));
    // Must come before SynchClicked, whose immediate tick would otherwise show the logger time of
    // the previous opening.
    ShowLoggerTime(0, false);
    FTicker->stop();
    SynchClicked();
    if (FServices.Request && !FServices.Worker.Busy()) {
        QPointer<TSetClockWindow> self(this);
        FServices.Worker.RunOnLink("Reading clock", FServices.Request(), [self](TSiteVisitController& visit) {
            TPresetOperations presets = PresetsOf(visit);
            TKB16DateTime clock;
            TDateTime time = 0;
            const bool ok = presets.ReadLoggerClock(clock, time);
            // The job must not touch widgets itself, so the result is posted to the GUI thread.
            // `self` is tested there, inside the queued call, since the window may be destroyed
            // between posting and running.
            QMetaObject::invokeMethod(
                qApp, [self, ok, time] { if (self) self->ShowLoggerTime(time, ok); }, Qt::QueuedConnection);
            return ok;
        });
    }
    exec();
    SetNextRecordingShown(false);
}

// With a next recording time, the values go to OnSendWithNext and no link is started here: the
// receiver sends the clock together with its file. Otherwise the window starts its own job.
void TSetClockWindow::Send() {
    const TDateTime clock = ChosenTime();
    if (FNextGroup->isEnabled()) {
        const QTime t = FNext->time();
        accept();
        // Runs while Open is still on the stack, since accept() only asks exec() to return.
        // SendFile depends on that: its handler refers to its local variables.
        if (OnSendWithNext) OnSendWithNext(clock, TKB16TimeReading{uint8_t(t.hour()), uint8_t(t.minute()), uint8_t(t.second())});
        return;
    }
    // Tested before accept(), so with a busy worker the window stays open and the user can press
    // Send again later.
    if (!FServices.Request || FServices.Worker.Busy()) return;
    accept();
    FServices.Worker.RunOnLink("Setting the clock", FServices.Request(), [clock](TSiteVisitController& visit) {
        TPresetOperations presets = PresetsOf(visit);
        // The clock of the moment the link is open, when the window synchronised it.
        return presets.SetLoggerClock(clock, 0, 100);
    });
}

// ---- "Accumulator Preset" ------------------------------------------------------------

TAccumPresetWindow::TAccumPresetWindow(TPageServices& services, QWidget* parent)
    : QDialog(parent), FServices(services) {
    setObjectName("AccumPresetForm");
    setWindowTitle("Accumulator Preset");
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (int i = 0; i < 5; ++i) {
        auto* row = new QHBoxLayout;
        FEdits[i] = new QLineEdit("0");
        FEdits[i]->setObjectName(QString("Accumulator%1").arg(i + 1));
        auto* zero = new QPushButton("Zero");
        row->addWidget(FEdits[i]);
        row->addWidget(zero);
        form->addRow(QString("Accumulator %1").arg(i + 1), row);
        // Changing the text emits textChanged, so this passes through Edited and marks the
        // accumulator for sending just as typing does.
        connect(zero, &QPushButton::clicked, this, [this, i] { FEdits[i]->setText("0"); });
        connect(FEdits[i], &QLineEdit::textChanged, this, [this, i] { Edited(i); });
    }
    top->addLayout(form);
    FWarning = new QLabel;
    FWarning->setObjectName("AccumulatorWarning");
    FWarning->setStyleSheet("color:#d01010;");
    top->addWidget(FWarning);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
}

// Marks the field as changed by the user; Accept sends the marked fields and skips the rest. The
// mark is set before the text is parsed, so that unreadable text is reported by Accept and not
// silently left out.
void TAccumPresetWindow::Edited(int index) {
    if (FShowing) return;
    FMarks[index] = true;
    int v = 0;
    const std::string text = Trim(FEdits[index]->text().toStdString());
    if (!TryStrToInt(text, v)) {
        // An empty field is normal while a number is being retyped, so it does not beep.
        if (!text.empty()) QApplication::beep();
        return;
    }
    // 0 to 99 are accepted: 99 clears the warning, 100 and -1 show it. It is only a hint while
    // typing; the refusal is made in Accept.
    FWarning->setText(v < 0 || v > 99 ? AccumulatorRangeText : "");
}

void TAccumPresetWindow::ShowValues(const uint8_t values[5]) {
    // setText emits textChanged; without this flag Edited would treat the shown values as the
    // user's changes, and Accept would send them all back.
    FShowing = true;
    for (int i = 0; i < 5; ++i) {
        FEdits[i]->setText(QString::number(values[i]));
        FMarks[i] = false;
    }
    FWarning->clear();
    FShowing = false;
}

void TAccumPresetWindow::Open() {
    // Clears the values and marks of the last opening, so an old change cannot be sent by pressing
    // OK now.
    const uint8_t zeros[5] = {};
    ShowValues(zeros);
    if (FServices.Request && !FServices.Worker.Busy()) {
        QPointer<TAccumPresetWindow> self(this);
        FServices.Worker.RunOnLink("Reading accumulators", FServices.Request(), [self](TSiteVisitController& visit) {
            TKB16PrimaryHeader header;
            if (visit.Context().Logger.ReadPrimaryHeader(header) != crOK) {
                visit.Context().Messages.DisplayComError(AccumulatorPresetFailedText);
                return false;
            }
            // The values are copied into an array that the queued call can own, because `header`
            // is gone once the job returns.
            std::array<uint8_t, 5> values{};
            std::copy_n(header.ParallelAccum, 5, values.begin());
            QMetaObject::invokeMethod(
                qApp, [self, values] { if (self) self->ShowValues(values.data()); }, Qt::QueuedConnection);
            return true;
        });
    }
    exec();
}

// Checks everything before closing, so on an error the window stays open with the entries kept.
// True means that the job was started, or that nothing was changed and there was nothing to send.
bool TAccumPresetWindow::Accept() {
    std::vector<TAccumulatorPreset> presets;
    for (int i = 0; i < 5; ++i) {
        if (!FMarks[i]) continue;
        // Fields count from 0, accumulators from 1: if only the third field was changed, to 47,
        // the list holds the single entry {3, 47}.
        TAccumulatorPreset p{i + 1, 0};
        if (!TryStrToInt(Trim(FEdits[i]->text().toStdString()), p.Value)) {
            FServices.Messages.DisplayError("'" + FEdits[i]->text().toStdString() + "' is not a valid integer value");
            return false;
        }
        presets.push_back(p);
    }
    // A value out of range is refused here: nothing is sent.
    if (const std::string error = AccumulatorPresetError(presets); !error.empty()) {
        FServices.Messages.DisplayError(error);
        return false;
    }
    if (!FServices.Request || FServices.Worker.Busy()) return false;
    accept();
    // No marked field: the window closes without opening a link.
    if (presets.empty()) return true;
    return FServices.Worker.RunOnLink("Accumulator preset", FServices.Request(), [presets](TSiteVisitController& visit) {
        return PresetsOf(visit).PresetAccumulators(presets);
    });
}

// ---- "Set Strobe" -----------------------------------------------------------------------

bool PresetStrobeClick(TPageServices& services) {
    // Unlike the other presets, this one asks for its value in the middle of the job, through
    // AskStrobePreset, so the link is started before the user has typed anything.
    if (!services.Request || services.Worker.Busy()) return false;
    QPointer<QWidget> window(services.Window);
    return services.Worker.RunOnLink("Accumulator preset", services.Request(), [window](TSiteVisitController& visit) {
        TPresetOperations presets = PresetsOf(visit);
        presets.AskStrobePreset = [window]() -> std::optional<long long> {
            std::optional<long long> answer;
            // The dialog has to run on the GUI thread, while the job needs the answer before it
            // can go on. `answer` is captured by reference and returned right afterwards, so this
            // relies on RunOnGuiThread coming back only when the dialog is finished.
            RunOnGuiThread([&] {
                QString text = "0";
                // Text that is no number, such as "12a", brings the dialog up again with that text
                // still in it. Cancel leaves `answer` empty, which is how the operation can tell
                // it from an entered 0.
                for (;;) {
                    bool ok = false;
                    text = QInputDialog::getText(window, StrobePresetCaption, StrobePresetPrompt, QLineEdit::Normal,
                                                 text, &ok);
                    if (!ok) return;
                    int64_t v = 0;
                    if (TryStrToInt64(Trim(text.toStdString()), v)) {
                        answer = v;
                        return;
                    }
                }
            });
            return answer;
        };
        return presets.PresetStrobe(0, 100);
    });
}

// ---- "Logger" (Jumpstart) ----------------------------------------------------------------

TSendDatWindow::TSendDatWindow(TPageServices& services, TSetClockWindow& clock, QWidget* parent)
    : QDialog(parent), FServices(services), FClock(clock) {
    setObjectName("SendDATForm");
    setWindowTitle("Logger");
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    FId = new QLineEdit("1");
    // The mask takes up to three digits and permits blanks, so the field can be left empty;
    // SendFile handles that case.
    FId->setInputMask("000");
    FId->setText("1");
    FDescription = new QLineEdit("default");
    FDescription->setMaxLength(11);
    form->addRow("ID:", FId);
    form->addRow("Description:", FDescription);
    top->addLayout(form);
    FReset = new QCheckBox("Reset Logger Memory");
    top->addWidget(FReset);
    auto* buttons = new QHBoxLayout;
    auto* select = new QPushButton("Select file...");
    auto* cancel = new QPushButton("Cancel");
    buttons->addStretch(1);
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(select, &QPushButton::clicked, this, [this] { SelectFile(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TSendDatWindow::SelectFile() {
    TFileNameRequest r;
    r.Caption = "Open";
    r.Filter = "Logger Config Files (*.dat)|*.dat|All Files (*.*)|*.*";
    if (!FServices.State.ActiveProjectPath.empty())
        r.InitialFolder = (std::filesystem::path(FServices.State.ActiveProjectPath) / "dat").string();
    const auto file = FServices.Prompt.AskOpenFileName(r);
    // False when the choice was cancelled or the sending did not start.
    return file && SendFile(*file);
}

// Sends the file at once, or first asks for the clock and next recording time when the file starts
// the logger after a delay. Both ways end in `run`, which gets its own copy of the request because
// the job can outlast this call.
bool TSendDatWindow::SendFile(const std::string& path) {
    if (!FServices.Request || FServices.Worker.Busy()) return false;
    TJumpstart request;
    request.ConfigFile = path;
    const std::string id = Trim(FId->text().toStdString());
    // An empty or unreadable ID becomes -1, while "12" gives 12. The parsed number is read only
    // after TryStrToInt has succeeded.
    request.LoggerNumber = id.empty() || !TryStrToInt(id, request.LoggerNumber) ? -1 : request.LoggerNumber;
    request.Description = FDescription->text().toStdString();
    request.ResetMemory = FReset->isChecked();
    auto run = [this](TJumpstart j) {
        return FServices.Worker.RunOnLink("Programing data logger", FServices.Request(), [j](TSiteVisitController& visit) {
            return PresetsOf(visit).Jumpstart(j);
        });
    };
    std::string text;
    // A file that cannot be read here takes the direct way below, so the failure is left to the
    // jumpstart operation.
    if (TryReadFileText(path, text) && StartsAfterDelay(SplitLines(text))) {
        // The file starts the logger after a delay: the clock window asks for the
        // time of the next recording before anything is sent.
        bool started = false;
        // The handler refers to `request`, `run` and `started` on this stack. That works because
        // Open returns only after the clock window is closed, and the handler is removed right
        // after that.
        FClock.OnSendWithNext = [&](TDateTime clock, TKB16TimeReading next) {
            TJumpstart j = request;
            j.Clock = clock;
            j.NextRecording = next;
            started = run(j);
        };
        FClock.Open(true);
        FClock.OnSendWithNext = nullptr;
        // If the clock window was cancelled, `started` is still false and this window stays open
        // for another try.
        if (started) accept();
        return started;
    }
    accept();
    return run(request);
}

// ---- pictures ---------------------------------------------------------------------------

void DrawPresetWindows(QWidget& window, const std::function<void(QWidget&, const std::string&)>& save) {
    auto draw = [&](QDialog* d, const std::string& name) {
        if (!d) return;
        d->show();
        save(*d, name);
        d->hide();
    };
    if (auto* clock = window.findChild<TSetClockWindow*>()) {
        // Sets the logger's clock 95 seconds behind the computer's, so the picture shows two
        // different times.
        clock->ShowLoggerTime(Now() - 95.0 / 86400, true);
        draw(clock, "set-clock");
        clock->SetNextRecordingShown(true);
        draw(clock, "set-clock-next-recording");
        // The window goes on being used after the picture, so it is put back into its plain mode.
        clock->SetNextRecordingShown(false);
    }
    if (auto* accum = window.findChild<TAccumPresetWindow*>()) {
        const uint8_t values[5] = {12, 0, 47, 3, 99};
        accum->ShowValues(values);
        draw(accum, "accumulator-preset");
    }
    draw(window.findChild<TSendDatWindow*>(), "jumpstart");
    // The fill-time window of the Setup page: eight single-precision channels every 15 minutes.
    TSetupPage page = NewLoggerConfiguration();
    SetLoggerType(page, TLoggerTypeChoice::KB16);
    page.RateHour = 0;
    page.RateMin = 15;
    page.DoublePrecision = false;
    // Channels count from 1, so entry 0 is left alone.
    for (int n = 1; n <= 8; ++n) page.Channels[n] = true;
    TStatusMessages messages;
    TFillTimeWindow fill(&window);
    fill.ShowFor(SetupPageToHeader(page, messages), nullptr);
    draw(&fill, "fill-time");
    // Built by hand because the static getText used for the real question blocks until the user
    // answers, leaving no moment to take a picture.
    QInputDialog strobe(&window);
    strobe.setWindowTitle(StrobePresetCaption);
    strobe.setLabelText(StrobePresetPrompt);
    strobe.setTextValue("0");
    draw(&strobe, "strobe-preset");
}
