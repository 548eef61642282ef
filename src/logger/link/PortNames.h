#pragma once
// Port names. Everywhere a port is asked for, "COMn" or a device path is accepted.
// "COMn" maps to a device through ports.ini in the program folder (section
// [Ports], lines like "COM3=/dev/ttyUSB0"); names not listed there follow the
// default map COM1-32 -> /dev/ttyS0-31, COM33-64 -> /dev/ttyUSB0-31,
// COM65-96 -> /dev/ttyACM0-31.

#include <string>
#include <string_view>
#include <vector>

// The program folder (util/ProgramFolder.h) with a trailing "/".
std::string LinkProgramFolder();

// Number of a "COMn" name (case-insensitive), or 0 when the text is not one.
int ComPortNumber(std::string_view portName);

// The device of a port name: device paths are returned as they are; "COMn" goes
// through ports.ini and then the default map. Empty for a COM number outside
// every map, or for a text that is neither form.
std::string PortDevicePath(std::string_view portName);
// Same, with the ports.ini text given (tests, or callers that loaded it).
std::string PortDevicePath(std::string_view portName, std::string_view portsIniText);

// The "COMn" name of a device, or "" when no COM number maps to it.
std::string DeviceComName(std::string_view devicePath);
std::string DeviceComName(std::string_view devicePath, std::string_view portsIniText);

struct TPortDescription {
    std::string Name;        // "COMn" when a COM number maps to the device, else the path
    std::string DevicePath;  // "/dev/ttyUSB0"
    std::string Description; // what the system says about the device
    std::string SerialNumber;
};
// Serial ports present on this machine (pseudo-terminals are not listed).
std::vector<TPortDescription> EnumeratePorts();
