/*
 * Holds a working copy of a project's communication, display and sound options while they are
 * edited, and writes it back on request. The constructor takes the copy, the setters change it
 * without touching the project, and ApplyTo puts it into a project. Speed and COM port of the
 * direct connections are also kept as typed text, one per logger generation, and are checked in
 * ApplyTo. SaveProjectOptions runs the closing sequence: apply, reset the configuration of changed
 * modems, write the settings file and load the project again.
 */
#include "projects/ProjectOptionsModel.h"

#include <exception>

#include "settings/ProjectOptionsChecks.h"
#include "util/NumberText.h"

namespace {

// Slot 1 is for generation 2; any other number falls to slot 0, matching the "generation == 2"
// tests in the setters.
int Index(int generation) { return generation == 2 ? 1 : 0; }

// The typed speed as a number, when it is one.
bool TypedBaudRate(const std::string& text, int& value) {
    // The number must print back to the same text, so "09600" is refused: it would print as
    // "9600".
    return TryStrToInt(text, value) && IntToStr(value) == text;
}

}  // namespace

std::string ComPortSelectorText(int32_t port) { return "COM" + IntToStr(port); }

TProjectOptionsModel::TProjectOptionsModel(const TVestrelProject& project, const fs::path& programFolder)
    : Com(project.ComSettings), Options(project.Options), Audio(project.Audio), FProgramFolder(programFolder) {
    DirectBaudText = {IntToStr(Com.Direct.BaudRate), IntToStr(Com.Gen2Direct.BaudRate)};
    ComPortText = {ComPortSelectorText(Com.Direct.DefaultComPort), ComPortSelectorText(Com.Gen2Direct.DefaultComPort)};
    // The unit library field shows the library the program uses now.
    if (Options.DefaultCustomUnitsLibraryFile.empty()) Options.DefaultCustomUnitsLibraryFile = Options.CustomUnitsFile;
}

// Returns a reference into Com, so what the caller changes lands in the model itself.
TCommunicationSettings& TProjectOptionsModel::Connection(TConnectionKind kind, int generation) {
    const bool second = generation == 2;
    switch (kind) {
    case ckDirect: return second ? static_cast<TCommunicationSettings&>(Com.Gen2Direct) : Com.Direct;
    case ckModem: return second ? static_cast<TCommunicationSettings&>(Com.Gen2Modem) : Com.Modem;
    case ckSocket: return second ? static_cast<TCommunicationSettings&>(Com.Gen2Socket) : Com.Socket;
    // Packet leaves the switch for the final return, which gives the function a result on every
    // path.
    case ckPacket: break;
    }
    return second ? static_cast<TCommunicationSettings&>(Com.Gen2Packet) : Com.Packet;
}

// Switching on overwrites the time-outs with defaults; switching off changes the flag alone, so
// the current values remain as the starting point for editing.
void TProjectOptionsModel::SetUseDefaultTimeOuts(TConnectionKind kind, int generation, bool on) {
    const bool second = generation == 2;
    Connection(kind, generation).UseDefaultTimeOuts = on;
    if (!on) return;
    switch (kind) {
    case ckDirect: {
        TDirectCommunicationSettings& s = second ? Com.Gen2Direct : Com.Direct;
        // The time-out depends on the speed in the box, even before OK takes it.
        const int32_t stored = s.BaudRate;
        int typed = 0;
        // The typed speed is lent to the settings just for the calculation. With 9600 stored and
        // 19200 typed, the time-outs are filled for 19200 and the next step puts 9600 back. Text
        // that is not a plain number leaves the stored speed in use.
        if (TypedBaudRate(DirectBaudText[Index(generation)], typed)) s.BaudRate = typed;
        FillDirectTimeOutDefaults(s, generation);
        s.BaudRate = stored;
        break;
    }
    case ckModem: FillModemTimeOutDefaults(second ? Com.Gen2Modem : Com.Modem, generation); break;
    case ckSocket: FillSocketTimeOutDefaults(second ? Com.Gen2Socket : Com.Socket, generation); break;
    case ckPacket: FillPacketTimeOutDefaults(second ? Com.Gen2Packet : Com.Packet, generation); break;
    }
}

void TProjectOptionsModel::SetDirectBaudText(int generation, const std::string& text) {
    // The text is kept even when it is half typed or wrong; ApplyTo decides later whether to
    // accept it.
    DirectBaudText[Index(generation)] = text;
    int typed = 0;
    if (TypedBaudRate(text, typed)) DirectBaudRateChanged(generation == 2 ? Com.Gen2Direct : Com.Direct, typed);
}

// Socket and packet connections have this delay; for direct and modem the call does nothing.
// Switching off keeps the last delay.
void TProjectOptionsModel::SetUseDefaultOpenConnectionDelay(TConnectionKind kind, int generation, bool on) {
    const bool second = generation == 2;
    if (kind == ckSocket) {
        TSocketCommunicationSettings& s = second ? Com.Gen2Socket : Com.Socket;
        s.UseDefaultOpenConnectionDelay = on;
        if (on) s.OpenConnectionDelay = DefaultSocketOpenConnectionDelay;
    } else if (kind == ckPacket) {
        TPacketCommunicationSettings& s = second ? Com.Gen2Packet : Com.Packet;
        s.UseDefaultOpenConnectionDelay = on;
        if (on) s.OpenConnectionDelay = DefaultPacketOpenConnectionDelay;
    }
}

// Follows the same pattern as the opening delay, with its own flag and default values.
void TProjectOptionsModel::SetUseDefaultCloseConnectionDelay(TConnectionKind kind, int generation, bool on) {
    const bool second = generation == 2;
    if (kind == ckSocket) {
        TSocketCommunicationSettings& s = second ? Com.Gen2Socket : Com.Socket;
        s.UseDefaultCloseConnectionDelay = on;
        if (on) s.CloseConnectionDelay = DefaultSocketCloseConnectionDelay;
    } else if (kind == ckPacket) {
        TPacketCommunicationSettings& s = second ? Com.Gen2Packet : Com.Packet;
        s.UseDefaultCloseConnectionDelay = on;
        if (on) s.CloseConnectionDelay = DefaultPacketCloseConnectionDelay;
    }
}

void TProjectOptionsModel::SetUseDefaultKeepConnectionActivePeriod(int generation, bool on) {
    TSocketCommunicationSettings& s = generation == 2 ? Com.Gen2Socket : Com.Socket;
    s.UseDefaultKeepConnectionActivePeriod = on;
    if (on) s.KeepConnectionActivePeriod = DefaultKeepConnectionActivePeriod;
}

void TProjectOptionsModel::SetUseDefaultNotForGraphingValue(bool on) {
    Options.UseDefaultNotForGraphingValue = on;
    if (on) Options.NotForGraphingValue = DefaultNotForGraphingValue;
}

void TProjectOptionsModel::SetUseDefaultLineWidth(bool on) {
    Options.UseDefaultLineWidth = on;
    if (on) Options.LineWidth = DefaultChartLineWidth;
}

void TProjectOptionsModel::SetUseDefaultPDFSize(bool on) {
    Options.UseDefaultPDFSize = on;
    if (!on) return;
    // The default size comes from fields of the options themselves, not from constants, so it can
    // differ between projects.
    Options.PDFFileWidth = Options.DefaultPDFFileWidth;
    Options.PDFFileHeight = Options.DefaultPDFFileHeight;
}

void TProjectOptionsModel::SetUseDefaultAxesSettings(bool on) {
    Options.UseDefaultAxesSettings = on;
    if (on) Options.UseMultipleVerticalAxes = Options.DefaultUseMultipleVerticalAxesValue;
}

void TProjectOptionsModel::SetUseDefaultSplitGraphOnBackwardsTime(bool on) {
    Options.UseDefaultSplitGraphOnBackwardsTime = on;
    if (on) Options.SplitGraphOnBackwardsTime = Options.DefaultSplitGraphOnBackwardsTimeValue;
}

void TProjectOptionsModel::SetUseDefaultCSVDateStamp(bool on) {
    Options.UseDefaultCSVDateStamp = on;
    if (!on) return;
    // A freshly constructed options object supplies the values, so the date and time defaults are
    // defined in one place.
    const TProjectOptions defaults;
    Options.CSVDateStampInOneColumn = defaults.CSVDateStampInOneColumn;
    Options.CSVTimeStampHasUTCOffset = defaults.CSVTimeStampHasUTCOffset;
    Options.CSVDateSeparator = defaults.CSVDateSeparator;
    Options.CSVDateFormat = defaults.CSVDateFormat;
    Options.CSVTimeSeparator = defaults.CSVTimeSeparator;
    Options.CSVTimeFormat = defaults.CSVTimeFormat;
}

void TProjectOptionsModel::SetUseDefaultSounds(bool on) {
    Audio.UseDefaultSounds = on;
    if (!on) return;
    // The default sounds are located from the program folder given to the constructor, so the
    // paths stored here depend on where that folder lies.
    Audio.MonitorPulseWavFile = DefaultMonitorPulseWavFile(FProgramFolder);
    Audio.DownloadSuccessfulWavFile = DefaultDownloadWavFile(FProgramFolder);
    Audio.CommunicationsErrorWaveFile = DefaultComErrorWavFile(FProgramFolder);
    Audio.RawProcessingCompleteWavFile = DefaultRawProcessedWavFile(FProgramFolder);
}

std::vector<std::string> TProjectOptionsModel::ApplyTo(TVestrelProject& project) const {
    std::vector<std::string> refused;
    TAllCommunicationSettings& com = project.ComSettings;
    // Must be taken before the next line overwrites the project's settings, since the old speed
    // and port are needed below.
    const TDirectCommunicationSettings oldDirect[2] = {com.Direct, com.Gen2Direct};
    com = Com;
    for (int generation : {1, 2}) {
        TDirectCommunicationSettings& direct = generation == 2 ? com.Gen2Direct : com.Direct;
        const TDirectCommunicationSettings& old = oldDirect[Index(generation)];
        // The typed texts are applied on top of the project's previous speed and port, not on the
        // model's copies, so the fields start from values the project already had.
        direct.BaudRate = old.BaudRate;
        direct.DefaultComPort = old.DefaultComPort;
        std::string message;
        if (!ApplyDirectBaudRateText(DirectBaudText[Index(generation)], direct, message))
            refused.push_back(message);
        // A refused port does not stop the rest: its message is collected, the old port is put
        // back, and the other generation and all other options are still applied.
        try {
            ApplyComPortSelector(ComPortText[Index(generation)], direct);
        } catch (const std::exception&) {
            direct.DefaultComPort = old.DefaultComPort;
            refused.push_back(ComPortText[Index(generation)] + " is not a valid COM port");
        }
    }
    project.Options = Options;
    // The library chosen in the options becomes the one in use. The constructor filled an empty
    // choice with the current library, so an untouched field keeps it.
    project.Options.CustomUnitsFile = Options.DefaultCustomUnitsLibraryFile;
    project.Audio = Audio;
    return refused;
}

bool SaveProjectOptions(TProjectManager& manager, const TProjectOptionsModel& model, TLoadProjectResult* load) {
    TVestrelProject& project = manager.CurrentProject;
    // Copied as text before ApplyTo runs, because afterwards the project holds the new names and a
    // change could no longer be seen.
    const std::string oldModems[2] = {project.ComSettings.Modem.SelectedModem,
                                      project.ComSettings.Gen2Modem.SelectedModem};
    for (const std::string& message : model.ApplyTo(project))
        if (manager.Hooks().DisplayError) manager.Hooks().DisplayError(message);
    // A newly chosen dial-up device starts with its own configuration.
    for (int generation : {1, 2}) {
        TModemCommunicationSettings& modem =
            generation == 2 ? project.ComSettings.Gen2Modem : project.ComSettings.Modem;
        if (modem.SelectedModem == oldModems[Index(generation)]) continue;
        // Cleared first, so a modem that is not among the known devices ends with an empty
        // configuration and not with that of the previous device.
        modem.TapiConfigRec = {};
        for (const TTelephonyDevice& device : manager.TelephonyDevices)
            if (device.Name == modem.SelectedModem) modem.TapiConfigRec = TapiConfigRecFromDevice(device);
    }
    bool saved = true;
    // A failed write is shown and remembered, but the project in memory keeps the new options and
    // is still loaded below.
    try {
        project.SaveConfigAsIni(project.SettingsFileName().string());
    } catch (const std::exception& e) {
        saved = false;
        if (manager.Hooks().DisplayError) manager.Hooks().DisplayError(e.what());
    }
    // Loads the project even after a failed save, so the result handed out through load describes
    // the load, while the return value tells only whether the file was written.
    const TLoadProjectResult applied = manager.LoadProject(project);
    if (load) *load = applied;
    return saved;
}
