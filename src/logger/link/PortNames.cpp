/*
 * Translates between COM names and device paths in both directions and lists the serial ports of
 * the machine. Both directions try the entries of ports.ini first and then a fixed table. The
 * overloads that take the ini text do the work, and those without it read the file when it is
 * needed.
 */
#include "logger/link/PortNames.h"

#include <cstdlib>
#include <filesystem>

#include <QSerialPortInfo>

#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/ProgramFolder.h"
#include "util/StringUtils.h"

namespace {

const char* const PortsSection = "Ports";

std::string DefaultDevice(int n) {
    if (n >= 1 && n <= 32) return "/dev/ttyS" + std::to_string(n - 1);
    if (n >= 33 && n <= 64) return "/dev/ttyUSB" + std::to_string(n - 33);
    if (n >= 65 && n <= 96) return "/dev/ttyACM" + std::to_string(n - 65);
    return "";
}

std::string ReadPortsIni() {
    std::string text;
    const std::filesystem::path file = std::filesystem::path(LinkProgramFolder()) / "ports.ini";
    // An unreadable file counts as empty, which leaves only the default map.
    if (!TryReadFileText(file, text)) return "";
    return text;
}

}  // namespace

std::string LinkProgramFolder() {
    std::string folder = ProgramFolderFromEnvironment().string();
    if (folder.back() != '/') folder += '/';
    return folder;
}

int ComPortNumber(std::string_view portName) {
    if (portName.size() < 4 || !StartsText("COM", portName)) return 0;
    int n = 0;
    for (char c : portName.substr(3)) {
        // The limit is tested before the multiplication, so n stays at or below 1000009 and cannot
        // overflow. "COM0" also yields 0 and so counts as no COM name.
        if (c < '0' || c > '9' || n > 100000) return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string PortDevicePath(std::string_view portName, std::string_view portsIniText) {
    const std::string name = Trim(portName);
    const int n = ComPortNumber(name);
    if (n == 0) return name.find('/') != std::string::npos ? name : std::string();
    if (!portsIniText.empty()) {
        TIniFile ini;
        ini.LoadFromText(portsIniText);
        // The key is rebuilt from the number, so "com03" looks up "COM3". An empty entry falls
        // through to the default map.
        std::string mapped = Trim(ini.ReadString(PortsSection, "COM" + std::to_string(n), ""));
        if (!mapped.empty()) return mapped;
    }
    return DefaultDevice(n);
}

std::string PortDevicePath(std::string_view portName) {
    if (ComPortNumber(portName) == 0) return PortDevicePath(portName, "");
    return PortDevicePath(portName, ReadPortsIni());
}

// Entries of ports.ini win over the default map. With the single entry "COM1=/dev/ttyUSB0", that
// device is COM1 rather than COM33, and /dev/ttyS0 gets no name, because its default number 1 now
// leads elsewhere.
std::string DeviceComName(std::string_view devicePath, std::string_view portsIniText) {
    if (!portsIniText.empty()) {
        TIniFile ini;
        ini.LoadFromText(portsIniText);
        for (const std::string& key : ini.ReadSection(PortsSection)) {
            const int n = ComPortNumber(key);
            if (n > 0 && Trim(ini.ReadString(PortsSection, key, "")) == devicePath)
                return "COM" + std::to_string(n);
        }
    }
    for (int n = 1; n <= 96; ++n) {
        if (DefaultDevice(n) != devicePath) continue;
        // A COM number that ports.ini sends elsewhere no longer names this device.
        if (PortDevicePath("COM" + std::to_string(n), portsIniText) == devicePath)
            return "COM" + std::to_string(n);
    }
    return "";
}

std::string DeviceComName(std::string_view devicePath) {
    return DeviceComName(devicePath, ReadPortsIni());
}

std::vector<TPortDescription> EnumeratePorts() {
    const std::string ini = ReadPortsIni();
    std::vector<TPortDescription> result;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        TPortDescription port;
        port.DevicePath = info.systemLocation().toStdString();
        port.Name = DeviceComName(port.DevicePath, ini);
        // The path can serve as the name, since PortDevicePath accepts it unchanged.
        if (port.Name.empty()) port.Name = port.DevicePath;
        port.Description = info.description().toStdString();
        port.SerialNumber = info.serialNumber().toStdString();
        result.push_back(std::move(port));
    }
    return result;
}
