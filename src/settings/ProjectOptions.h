#pragma once
// How RAW downloads are processed, how charts and CSV files are laid out, and
// which sounds play. A freshly made object holds the defaults that do not depend
// on a folder; the file paths are filled by SetProjectOptionDefaults /
// SetAudioDefaults (or by reading the settings file).

#include <cstdint>
#include <filesystem>
#include <string>

struct TProjectOptions {
    std::string DefaultFormatFile;             // sensor format for 8-channel loggers
    std::string DefaultMultiplexedFormatFile;  // 16-channel loggers
    std::string DefaultGZFormatFile;
    std::string DefaultGVFormatFile;
    bool SkipFirstLineIfMultiplexed = true;
    bool CreateCSVFileForExcel = true;
    bool EnableLogging = false;
    bool PromptForLastYear = false;
    bool TotalStrobeDaily = false;
    bool UsePacketsOverTCPIP = true;
    bool SuppressAllMessages = false;
    bool StartReadingsAtTimeZero = false;
    bool DownloadNotepadWithSiteFile = true;
    bool BackLoadDataLogger = false;
    bool PromptForPrnFileNameWhenProcessing = true;
    bool WarnAboutPrnFileNameConflicts = true;
    bool WarnAboutNotGraphedSensor = true;
    bool RemoveBadMUXBanks = true;
    bool WarnAboutRemovingBadMUXBanks = true;
    bool UseDefaultNotForGraphingValue = true;
    std::string NotForGraphingValue = "NFG";
    bool EstimateSpringThaw = false;
    int32_t DaysOfDataForSpringThaw = 3;
    int32_t DaysOfSpringThawExtrapolated = 6;
    std::string CustomUnitsFile;
    // What the options window shows for the unit library while the program runs;
    // the stored key keeps CustomUnitsFile.
    std::string DefaultCustomUnitsLibraryFile;
    bool UseDefaultLineWidth = true;
    int32_t LineWidth = 2;
    bool SavePDFFile = true;
    bool UseDefaultPDFSize = true;
    int32_t PDFFileWidth = 1024;
    int32_t PDFFileHeight = 768;
    int32_t DefaultPDFFileWidth = 1024;
    int32_t DefaultPDFFileHeight = 768;
    bool UseDefaultAxesSettings = true;
    bool UseMultipleVerticalAxes = true;
    bool DefaultUseMultipleVerticalAxesValue = true;
    bool UseDefaultSplitGraphOnBackwardsTime = true;
    bool SplitGraphOnBackwardsTime = true;
    bool DefaultSplitGraphOnBackwardsTimeValue = true;
    bool UseDefaultCSVDateStamp = true;
    bool CSVDateStampInOneColumn = true;
    bool CSVTimeStampHasUTCOffset = true;
    std::string CSVDateSeparator = "-";
    std::string CSVDateFormat = "yyyy-mm-dd";
    std::string CSVTimeSeparator = ":";
    std::string CSVTimeFormat = "hh:mm:ss";
    std::string DefaultPhoneBook;
    bool operator==(const TProjectOptions&) const = default;
};

constexpr const char* DefaultNotForGraphingValue = "NFG";
constexpr int32_t DefaultChartLineWidth = 2;

struct TAudioOptions {
    bool Enabled = true;
    bool UseDefaultSounds = true;
    std::string MonitorPulseWavFile;
    std::string DownloadSuccessfulWavFile;
    std::string CommunicationsErrorWaveFile;
    std::string RawProcessingCompleteWavFile;
    bool operator==(const TAudioOptions&) const = default;
};

// The path defaults: format files, unit library and phone book under the project
// folder; the sounds under the program folder's "Sounds" folder.
void SetProjectOptionDefaults(TProjectOptions& options, const std::filesystem::path& projectFolder);
void SetAudioDefaults(TAudioOptions& audio, const std::filesystem::path& programFolder);

// The program's own sound files.
std::string DefaultMonitorPulseWavFile(const std::filesystem::path& programFolder);
std::string DefaultDownloadWavFile(const std::filesystem::path& programFolder);
std::string DefaultComErrorWavFile(const std::filesystem::path& programFolder);
std::string DefaultRawProcessedWavFile(const std::filesystem::path& programFolder);
