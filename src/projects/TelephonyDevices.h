#pragma once
// Dial-up devices: Hayes AT modems on serial ports, listed in "modems.ini" in the
// program folder, one section per device:
//
//     [Office Modem]
//     Port=/dev/ttyUSB0
//     Init=ATZ
//
// A device's configuration record (TTapiConfigRec) holds its init string. The
// project keeps the record of its chosen device under "<device> binary config"
// in the modem sections of its settings file, as hexadecimal text.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "settings/CommunicationSettings.h"

namespace fs = std::filesystem;

class TIniFile;

struct TTelephonyDevice {
    std::string Name;
    std::string Port;        // "COMn" or a device path
    std::string InitString;  // sent before dialling
};

// The devices listed in `programFolder`/modems.ini, in file order (none when the
// file is missing).
std::vector<TTelephonyDevice> LoadTelephonyDevices(const fs::path& programFolder);
fs::path TelephonyDevicesFile(const fs::path& programFolder);

// A device's current configuration as a record, and a record applied to a device.
TTapiConfigRec TapiConfigRecFromDevice(const TTelephonyDevice& device);
void ApplyTapiConfigRec(TTelephonyDevice& device, const TTapiConfigRec& rec);

// The device chosen for one generation's modem connection: the index into the
// installed list (-1 for none) and its configuration.
struct TTelephonySelection {
    int DeviceIndex = -1;
    TTapiConfigRec Config;
};

struct TModemConfigResult {
    TTelephonySelection Modem, Gen2Modem;
};

// Reads the telephony device choice and configuration of both generations from
// the settings file into the project's modem settings. The device name is
// `selectedModem` when given (and stored as the project's modem), else the stored
// "TAPI Device". An installed device is selected and its configuration replaced
// by the stored "<device> binary config" bytes; without that key
// "<device> has not been configured." is reported and the device's own
// configuration stays. A name that is not installed selects the first installed
// device (if any) with its configuration.
TModemConfigResult LoadModemConfigToProject(
    TAllCommunicationSettings& comSettings, const TIniFile& ini, const std::string& selectedModem,
    const std::vector<TTelephonyDevice>& installed,
    const std::function<void(const std::string&)>& displayError);
TModemConfigResult LoadModemConfigToProject(
    TAllCommunicationSettings& comSettings, const std::string& fileName,
    const std::string& selectedModem, const std::vector<TTelephonyDevice>& installed,
    const std::function<void(const std::string&)>& displayError);
