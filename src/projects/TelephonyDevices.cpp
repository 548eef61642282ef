/*
 * Reads the list of modems, converts between a device's init string and its configuration record,
 * and works out which device a project uses. The selection runs once for each of the two modem
 * sections, with the same requested name. Each run returns its choice and also writes the record
 * into the matching project settings, so the two agree afterwards.
 */
#include "projects/TelephonyDevices.h"

#include "settings/ProjectConfigIni.h"
#include "util/FileUtils.h"
#include "util/HexUtils.h"
#include "util/IniFile.h"

fs::path TelephonyDevicesFile(const fs::path& programFolder) {
    return programFolder / "modems.ini";
}

std::vector<TTelephonyDevice> LoadTelephonyDevices(const fs::path& programFolder) {
    std::vector<TTelephonyDevice> devices;
    std::string text;
    if (!TryReadFileText(TelephonyDevicesFile(programFolder), text)) return devices;
    TIniFile ini;
    ini.LoadFromText(text);
    for (const std::string& section : ini.ReadSections())
        devices.push_back({section, ini.ReadString(section, "Port", ""),
                           ini.ReadString(section, "Init", "")});
    return devices;
}

TTapiConfigRec TapiConfigRecFromDevice(const TTelephonyDevice& device) {
    TTapiConfigRec rec;
    // A longer init string is cut to the size of the record without a message.
    const size_t n = std::min(device.InitString.size(), TTapiConfigRec::MaxDataSize);
    rec.Data.assign(device.InitString.begin(), device.InitString.begin() + n);
    return rec;
}

void ApplyTapiConfigRec(TTelephonyDevice& device, const TTapiConfigRec& rec) {
    device.InitString.assign(rec.Data.begin(), rec.Data.end());
    // Text ends at the first NUL, so a record padded with zeros, "ATZ" and then NULs, gives "ATZ"
    // again.
    const size_t nul = device.InitString.find('\0');
    if (nul != std::string::npos) device.InitString.resize(nul);
}

namespace {

// Names must match exactly, including case. Of two devices with the same name the first is found.
int FindDevice(const std::vector<TTelephonyDevice>& installed, const std::string& name) {
    for (size_t i = 0; i < installed.size(); ++i)
        if (installed[i].Name == name) return static_cast<int>(i);
    return -1;
}

TTelephonySelection LoadOne(TModemCommunicationSettings& modem, const TIniFile& ini,
                            const char* section, const std::string& selectedModem,
                            const std::vector<TTelephonyDevice>& installed,
                            const std::function<void(const std::string&)>& displayError) {
    std::string name = selectedModem;
    // A requested name goes into the settings before the search, so it is kept even when no such
    // device is installed. A name read from the file is used for the search only.
    if (!name.empty())
        modem.SelectedModem = name;
    else
        name = ini.ReadString(section, "TAPI Device", "");
    TTelephonySelection selection;
    // An empty name is not looked up and goes on to the first installed device.
    const int index = name.empty() ? -1 : FindDevice(installed, name);
    if (index >= 0) {
        selection.DeviceIndex = index;
        // The device's own record is the starting point and stays when the file has no stored one
        // for it.
        selection.Config = TapiConfigRecFromDevice(installed[index]);
        const std::string key = TapiBinaryConfigKey(name);
        if (ini.ValueExists(section, key)) {
            TBytes bytes = ini.ReadBinary(section, key);
            // Stored data can be longer than a record may be, so it is cut to the same limit as an
            // init string.
            if (bytes.size() > TTapiConfigRec::MaxDataSize)
                bytes.resize(TTapiConfigRec::MaxDataSize);
            selection.Config.Data = std::move(bytes);
        } else if (displayError) {
            displayError(name + " has not been configured.");
        }
    } else if (!installed.empty()) {
        selection.DeviceIndex = 0;
        selection.Config = TapiConfigRecFromDevice(installed[0]);
    }
    // Written in every case: with no device installed, a default record replaces the one the
    // settings held.
    modem.TapiConfigRec = selection.Config;
    return selection;
}

}  // namespace

TModemConfigResult LoadModemConfigToProject(
    TAllCommunicationSettings& comSettings, const TIniFile& ini, const std::string& selectedModem,
    const std::vector<TTelephonyDevice>& installed,
    const std::function<void(const std::string&)>& displayError) {
    TModemConfigResult result;
    // Both sections are handled independently, so a device without stored data in either of them
    // is reported twice.
    result.Modem =
        LoadOne(comSettings.Modem, ini, SectionModem, selectedModem, installed, displayError);
    result.Gen2Modem = LoadOne(comSettings.Gen2Modem, ini, SectionGen2Modem, selectedModem,
                               installed, displayError);
    return result;
}

TModemConfigResult LoadModemConfigToProject(
    TAllCommunicationSettings& comSettings, const std::string& fileName,
    const std::string& selectedModem, const std::vector<TTelephonyDevice>& installed,
    const std::function<void(const std::string&)>& displayError) {
    // Parses the file and passes the result on; the file is not written back.
    TIniFile ini(PathFromStored(fileName).string());
    return LoadModemConfigToProject(comSettings, ini, selectedModem, installed, displayError);
}
