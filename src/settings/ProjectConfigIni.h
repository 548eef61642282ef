#pragma once
// The project settings file: every section and key of the communication
// settings, the data-processing and chart options and the sounds.
//
// Reading never fails for a missing key (it takes its default) but a value that
// is not a number where a number belongs throws EConvertError naming the file,
// section and key. After the plain reads, the use-default switches replace the
// values they govern (ApplyUseDefaultRules documents which).

#include <filesystem>
#include <string>

#include "settings/CommunicationSettings.h"
#include "settings/ProjectOptions.h"

class TIniFile;

// Where the path defaults point: the project's folder (format files, unit library,
// phone book) and the program folder (sounds).
struct TConfigFolders {
    std::filesystem::path ProjectFolder;
    std::filesystem::path ProgramFolder;
};

void OpenConfigFromIni(const TIniFile& ini, const TConfigFolders& folders,
                       TAllCommunicationSettings& comSettings, TProjectOptions& options,
                       TAudioOptions& audio);
// A missing file reads as an empty one.
void OpenConfigFromIni(const std::string& fileName, const TConfigFolders& folders,
                       TAllCommunicationSettings& comSettings, TProjectOptions& options,
                       TAudioOptions& audio);

// Writes every key, including the values the use-default switches make
// irrelevant. Keys and sections of the file that are not ours stay as they are.
void SaveConfigAsIni(TIniFile& ini, const TAllCommunicationSettings& comSettings,
                     const TProjectOptions& options, const TAudioOptions& audio);
// Reads the existing file (when there is one), writes every key and replaces the
// file through a temporary file. Throws std::runtime_error when it cannot write.
void SaveConfigAsIni(const std::string& fileName, const TAllCommunicationSettings& comSettings,
                     const TProjectOptions& options, const TAudioOptions& audio);

// Section names, for the single-key writers elsewhere in the program.
extern const char* const SectionDefaultLoggerGeneration;  // "Default Logger Generation"
extern const char* const SectionDirect;                   // "Direct Communications"
extern const char* const SectionGen2Direct;               // "Gen 2 Direct Communications"
extern const char* const SectionModem;                    // "Modem Communications"
extern const char* const SectionGen2Modem;                // "Gen 2 Modem Communications"
extern const char* const SectionSocket;                   // "Socket Communications"
extern const char* const SectionGen2Socket;               // "Gen 2 Socket Communications"
extern const char* const SectionPacket;                   // "Packet Communications"
extern const char* const SectionGen2Packet;               // "Gen 2 PacketCommunications"
extern const char* const SectionDataProcessing;           // "Data Processing"
extern const char* const SectionAudio;                    // "Audio"

// The key holding a telephony device's configuration bytes: name + " binary config".
std::string TapiBinaryConfigKey(const std::string& deviceName);
