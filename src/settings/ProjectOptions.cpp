/*
 * Builds the default paths by joining fixed names to a folder the caller gives. Nothing here
 * checks that a file exists, and fields that do not depend on a folder are left alone, so these
 * functions can be called on an object already in use.
 */
#include "settings/ProjectOptions.h"

namespace fs = std::filesystem;

void SetProjectOptionDefaults(TProjectOptions& options, const fs::path& projectFolder) {
    options.DefaultFormatFile = (projectFolder / "FMT" / "default8Ch.sff").string();
    options.DefaultMultiplexedFormatFile = (projectFolder / "FMT" / "default16Ch.sff").string();
    options.DefaultGZFormatFile = (projectFolder / "FMT" / "defaultGZ.sff").string();
    options.DefaultGVFormatFile = (projectFolder / "FMT" / "defaultGV.sff").string();
    options.CustomUnitsFile = (projectFolder / "Units.xml").string();
    // Copied after the line above, so both fields start with the same path.
    options.DefaultCustomUnitsLibraryFile = options.CustomUnitsFile;
    options.DefaultPhoneBook = (projectFolder / "Phonebook.ini").string();
}

std::string DefaultMonitorPulseWavFile(const fs::path& programFolder) {
    return (programFolder / "Sounds" / "Click.wav").string();
}
std::string DefaultDownloadWavFile(const fs::path& programFolder) {
    return (programFolder / "Sounds" / "Boing.wav").string();
}
std::string DefaultComErrorWavFile(const fs::path& programFolder) {
    return (programFolder / "Sounds" / "Laser.wav").string();
}
std::string DefaultRawProcessedWavFile(const fs::path& programFolder) {
    // The same file as for a finished download. ReadAudio searches for these sound names as
    // literals, so a rename here must be repeated there.
    return (programFolder / "Sounds" / "Boing.wav").string();
}

void SetAudioDefaults(TAudioOptions& audio, const fs::path& programFolder) {
    audio.MonitorPulseWavFile = DefaultMonitorPulseWavFile(programFolder);
    audio.DownloadSuccessfulWavFile = DefaultDownloadWavFile(programFolder);
    audio.CommunicationsErrorWaveFile = DefaultComErrorWavFile(programFolder);
    audio.RawProcessingCompleteWavFile = DefaultRawProcessedWavFile(programFolder);
}
