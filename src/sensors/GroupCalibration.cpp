/*
 * Corrects the offset of each sensor so that its averaged reading meets one common reference
 * value. The calls belong in this order: clear, then rounds 1 to 20, then apply. A round copies
 * SetValueCurrentReading of the channels it takes into one of ten slots in the sensor and marks
 * that slot as filled. All state between the calls lives in the sensors, so a skipped round just
 * means an average over fewer readings.
 */
#include "sensors/GroupCalibration.h"

#include "util/FileUtils.h"
#include "util/NumberText.h"

bool GroupCalibrationRoundTakes(int round, int channel, bool firstPage) {
    if (round % 2 == 1) return (channel >= 9 && channel <= 16) || (firstPage && channel >= 17 && channel <= 25);
    return channel >= 1 && channel <= 8;
}

void ClearGroupCalibrationReadings(TOrmSensorFormat& format) {
    for (int c = 1; c <= FormatChannels; ++c) {
        TOrmSensor& s = format.Channel[c];
        // Only the flags are reset. Old values stay in the slots, but the averaging skips a slot
        // whose flag is false.
        std::fill(s.SetValuePointsForAverageFilled.begin(), s.SetValuePointsForAverageFilled.end(), false);
    }
}

void StoreGroupCalibrationRound(TOrmSensorFormat& format, int round, bool firstPage) {
    if (round < 1 || round > GroupCalibrationRounds) return;
    // An odd round and the even round after it share a slot: rounds 1 and 2 give 0, rounds 19 and
    // 20 give 9.
    const int position = (round + 1) / 2 - 1;
    for (int c = 1; c <= FormatChannels; ++c) {
        if (!GroupCalibrationRoundTakes(round, c, firstPage)) continue;
        TOrmSensor& s = format.Channel[c];
        s.SetValuePointsForAverage[position] = s.SetValueCurrentReading;
        s.SetValuePointsForAverageFilled[position] = true;
    }
}

TGroupCalibrationResult ApplyGroupCalibration(TOrmSensorFormat& format, const TGroupCalibrationInfo& info,
                                              const std::filesystem::path& projectFolder) {
    TGroupCalibrationResult result;
    const int last = info.FirstPage ? 24 : 25;
    for (int c = 1; c <= last; ++c) {
        TOrmSensor& s = format.Channel[c];
        if (info.FirstPage && s.Name.find("NotGraphed") != std::string::npos) continue;
        double sum = 0;
        int count = 0;
        for (int i = 0; i < GroupCalibrationRounds / 2; ++i) {
            if (!s.SetValuePointsForAverageFilled[i]) continue;
            sum += s.SetValuePointsForAverage[i];
            ++count;
        }
        if (count == 0) continue;
        const double average = sum / count;
        s.Name = info.GroupName + "Ch" + IntToStrPadded(c, 2);
        // Must come before the offset changes, or the previous coefficients would be lost.
        s.SetValueOldCoef = s.coef;
        // With reference 25.0 and average 24.6 the offset rises by 0.4.
        s.coef[0] += info.Reference - average;
        s.SensorAdjusted = true;
        s.SetValueValueToSet = info.Reference;
        s.SetValueCurrentReading = average;
        s.DataLoggerSN = info.DataLoggerSN;
        s.VestrelSN = info.VestrelSN;
        s.ManufactureSN = info.ManufactureSN;
        // Uses the name assigned above, so the number ends in group and channel.
        s.CalNumber = info.CertificateNumber + "-" + s.Name;
        s.CalDate = info.CalDate;
        s.OrderNumber = info.OrderNumber;
        s.CertRef = info.CertRef;
        s.CalFor = info.CalFor;
        s.CalBy = info.CalBy;
        // The group name is typed by the user: the file it names stays in "SEN".
        s.FileName = SafeFileNamePart(s.Name, MaxFileNameBytes - 4);
        result.Channels.push_back(c);
        const std::filesystem::path file = projectFolder / "SEN" / (s.FileName + ".sen");
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        std::string error;
        // A failed write is only reported; the sensor stays adjusted in memory.
        if (s.SaveFile(file.string(), &error))
            result.SensorFiles.push_back(file.string());
        else
            result.Errors.push_back(error);
    }
    return result;
}
