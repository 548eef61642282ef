/*
 * Reads headers from a logger over and over, either to show one channel's voltage or to calibrate
 * a whole sensor group. Both runs hand RunLoggerHeaderReadings a callback whose return value says
 * whether to go on, and both pass the outcome through Finish, which tells a cancel from a failure.
 * The group calibration collects its values through TakeCurrentReadings in a copy of the format
 * and replaces the caller's format only after the last read is in and the new offsets are applied.
 */
#include "operations/CalibrationRounds.h"

#include <algorithm>

#include "interaction/MessageSink.h"
#include "logger/link/LoggerHWInterface.h"
#include "sensors/UnitsUnit.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "visit/CurrentReadings.h"

namespace fs = std::filesystem;

namespace {

int ChannelCount(const TDecodedLoggerHeader& h) { return h.IsGZLogger ? 25 : h.IsGVLogger ? 11 : 8; }

bool Blank(const TLoggerHeader& h) {
    return std::all_of(h.begin(), h.end(), [](uint8_t b) { return b == 0; });
}
// Only the first 11 bytes are tested, so 0xFF there is enough to reject a header whatever follows.
bool Corrupt(const TLoggerHeader& h) {
    return std::all_of(h.begin(), h.begin() + 11, [](uint8_t b) { return b == 0xFF; });
}

// A failed read ends the readings with the sentence; a cancel ends them silently.
void Finish(TLoggerOperationContext& context, TCalibrationRunResult& result) {
    if (result.Result == crOK || result.Cancelled()) return;
    // An exchange broken off by a cancel can come back with another result code; turning it into
    // crCancelled makes Cancelled() true and keeps the error message from being shown.
    if (context.Logger.CommunicationCancelled()) {
        result.Result = crCancelled;
        return;
    }
    result.Error = WizardReadingFailedText;
    ReportComError(context, result.Error);
}

}  // namespace

bool TCalibrationRunResult::Cancelled() const { return Result == crCancelled; }

std::vector<int> TakeCurrentReadings(TOrmSensorFormat& format, const TUnits& units, const TLoggerHeader& header) {
    std::vector<int> taken;
    if (Blank(header) || Corrupt(header)) return taken;
    const TDecodedLoggerHeader h = DecodedLoggerHeader(header);
    // The second bank of a multiplexed header holds channels 9-16 at inputs 1-8.
    const bool secondBank = IsMultiBankHeader(h) && !h.ParallelReading[1];
    for (int c = 1; c <= ChannelCount(h); ++c) {
        if (!h.AnalogActive[c]) continue;
        // Input 3 of the second bank is channel 11. A channel beyond the end of the format's list
        // is skipped, as the format need not hold a sensor for each active input.
        const int n = secondBank ? c + 8 : c;
        if (n >= int(format.Channel.size())) continue;
        const double fullScale = h.Analog5VoltScale[c] ? 5.0 : 2.5;
        double volts = h.AnalogReading[c] == 0 ? 1e-10 : h.AnalogReading[c];
        // Only the upper end is limited: 2.7 V on the 2.5 V range becomes 2.5 V, while a negative
        // reading passes unchanged.
        if (volts > fullScale) volts = fullScale;
        TOrmSensor& sensor = format.Channel[size_t(n)];
        if (sensor.Name.find("NotGraph") != std::string::npos) continue;
        sensor.SetValueCurrentReading = sensor.Value(units, volts);
        taken.push_back(n);
    }
    return taken;
}

// ---- live voltages -----------------------------------------------------------

TCalibrationRunResult RunLiveVoltages(TLoggerOperationContext& context, int channel, std::stop_token stop,
                                      const std::function<bool(const TLiveVoltage&)>& onVoltage,
                                      TWizardReadingOptions options) {
    TCalibrationRunResult result;
    std::string refused;
    result.Result = RunLoggerHeaderReadings(
        context.Logger, stop,
        [&](const TLoggerHeader& header) {
            const TLiveVoltage live = LiveVoltageForChannel(DecodedLoggerHeader(header), channel);
            if (!live.Error.empty()) {
                // Returning false ends the readings like an ordinary stop, so the reason is kept
                // here and reported once the loop is over.
                refused = live.Error;
                return false;
            }
            return onVoltage(live);
        },
        options);
    Finish(context, result);
    if (!refused.empty()) {
        result.Error = refused;
        context.Messages.DisplayError(refused);
    }
    return result;
}

// ---- group calibration -------------------------------------------------------

TGroupCalibrationInfo GroupCalibrationInfoOf(const TOrmSensorFormat& f) {
    TGroupCalibrationInfo info;
    info.GroupName = f.SensorGroupName;
    // The reference is set to 0 explicitly when the text does not parse, so the result does not
    // depend on what the failed conversion left behind.
    if (!TryStrToFloatEitherSeparator(f.SensorGroupCalibrationPointValue, info.Reference)) info.Reference = 0;
    info.DataLoggerSN = f.SensorGroupLoggerSerialNumber;
    info.ManufactureSN = f.SensorGroupSensorSerialNumber;
    info.CertificateNumber = f.SensorGroupCalibrationCertificateNumber;
    info.CalDate = f.SensorGroupCalibrationDate;
    info.OrderNumber = f.SensorGroupOrderNumber;
    info.CertRef = f.SensorGroupCalibrationReference;
    info.CalFor = f.SensorGroupCalibrationFor;
    info.CalBy = f.SensorGroupCalibrationBy;
    return info;
}

fs::path DefaultGroupFormatFile(const fs::path& projectFolder, const std::string& groupName) {
    // The 4 bytes held back are for ".sff", so the name with its extension stays within
    // MaxFileNameBytes.
    return projectFolder / "FMT" / (SafeFileNamePart(groupName, MaxFileNameBytes - 4) + ".sff");
}

// The format and the units are held by reference and must outlive this object; Run and SaveFormat
// both work on the caller's format.
TGroupCalibrationRun::TGroupCalibrationRun(TLoggerOperationContext context, TOrmSensorFormat& currentFormat,
                                           const TUnits& units)
    : FContext(context), FFormat(currentFormat), FUnits(units) {}

TCalibrationRunResult TGroupCalibrationRun::Run(const TGroupCalibrationInfo& info, const fs::path& projectFolder,
                                                std::stop_token stop, TWizardReadingOptions options) {
    // Cleared first, so that after a failed or cancelled run Written does not still list the files
    // of an earlier one.
    Written = {};
    if (!info.FirstPage) FContext.Messages.DisplayInfo(SecondPageCalibrationText);
    // The rounds work on a copy: a failed or cancelled calibration leaves the
    // current format as it was.
    TOrmSensorFormat working = FFormat;
    ClearGroupCalibrationReadings(working);
    constexpr int reads = GroupCalibrationDiscardedReads + GroupCalibrationRounds;
    int read = 0;
    TCalibrationRunResult result;
    result.Result = RunLoggerHeaderReadings(
        FContext.Logger, stop,
        [&](const TLoggerHeader& header) {
            ++read;
            TGroupCalibrationRead shown;
            shown.Read = read;
            // Reads 1 and 2 give round 0 and are not stored; read 3 is round 1 and read 22 is
            // round 20.
            shown.Round = std::max(0, read - GroupCalibrationDiscardedReads);
            shown.Channels = TakeCurrentReadings(working, FUnits, header);
            // Points at a local of Run, so a listener must not keep the pointer after Run has
            // returned.
            shown.Format = &working;
            if (shown.Round > 0) StoreGroupCalibrationRound(working, shown.Round, info.FirstPage);
            // Integer percent: read 1 shows 4, read 11 shows 50 and read 22 shows 100.
            FContext.Logger.CommunicationProgress().SetProgress(read * 100 / reads);
            if (OnRead) OnRead(shown);
            return read < reads;
        },
        options);
    // Stopped by the caller before the last round: a cancel.
    if (result.Result == crOK && read < reads) result.Result = crCancelled;
    Finish(FContext, result);
    if (result.Result != crOK) {
        // A cancel returns without this call; only a failed exchange tells the window to stop
        // monitoring.
        if (!result.Cancelled() && OnStopMonitoring) OnStopMonitoring();
        return result;
    }

    Written = ApplyGroupCalibration(working, info, projectFolder);
    working.SensorGroupName = info.GroupName;
    working.SensorGroupCalibrationPointValue = FloatToStr(info.Reference);
    working.SensorGroupLoggerSerialNumber = info.DataLoggerSN;
    working.SensorGroupSensorSerialNumber = info.ManufactureSN;
    working.SensorGroupCalibrationCertificateNumber = info.CertificateNumber;
    working.SensorGroupCalibrationDate = info.CalDate;
    working.SensorGroupOrderNumber = info.OrderNumber;
    working.SensorGroupCalibrationReference = info.CertRef;
    working.SensorGroupCalibrationFor = info.CalFor;
    working.SensorGroupCalibrationBy = info.CalBy;
    // The copy back comes before the check for write errors, so when a sensor file could not be
    // written the current format still takes the new offsets and group fields, though the run
    // reports an error.
    FFormat = working;
    if (!Written.Errors.empty()) {
        result.Error = Written.Errors.front();
        FContext.Messages.DisplayError(result.Error);
    }
    return result;
}

bool TGroupCalibrationRun::SaveFormat(const fs::path& file, std::string& error) {
    std::error_code ec;
    // The error code keeps create_directories from throwing. It is not looked at, so the outcome
    // reported is that of the save itself.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    return FFormat.SaveSensorFmtFile(file.string(), &error);
}
