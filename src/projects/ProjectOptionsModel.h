#pragma once
// The project options window without widgets: the values its controls show, what
// checking a use-default box fills into the controls it governs, and what OK
// takes into the project (refusing a bad baud rate or port while keeping the old
// one and taking every other value).
//
// The window builds one from the active project, moves values between its
// controls and this model, and on OK calls SaveProjectOptions.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "projects/ProjectUnit.h"
#include "settings/CommunicationSettings.h"
#include "settings/ProjectOptions.h"

namespace fs = std::filesystem;

enum TConnectionKind { ckDirect, ckModem, ckSocket, ckPacket };

class TProjectOptionsModel {
public:
    // The values of `project`; `programFolder` holds the program's own sounds.
    TProjectOptionsModel(const TVestrelProject& project, const fs::path& programFolder);

    TAllCommunicationSettings Com;
    TProjectOptions Options;
    TAudioOptions Audio;
    // The direct baud rate boxes and port selectors (index 0: first generation),
    // as typed or chosen; checked on OK.
    std::array<std::string, 2> DirectBaudText;
    std::array<std::string, 2> ComPortText;

    // The settings of one connection kind and generation (1 or 2).
    TCommunicationSettings& Connection(TConnectionKind kind, int generation);

    // A use-default box checked or cleared. Checking fills the controls the box
    // governs with the window's default values.
    void SetUseDefaultTimeOuts(TConnectionKind kind, int generation, bool on);
    // A direct baud rate typed or chosen: with the defaults box checked, the
    // retries and time-out follow the speed.
    void SetDirectBaudText(int generation, const std::string& text);
    void SetUseDefaultOpenConnectionDelay(TConnectionKind kind, int generation, bool on);
    void SetUseDefaultCloseConnectionDelay(TConnectionKind kind, int generation, bool on);
    void SetUseDefaultKeepConnectionActivePeriod(int generation, bool on);
    void SetUseDefaultNotForGraphingValue(bool on);
    void SetUseDefaultLineWidth(bool on);
    void SetUseDefaultPDFSize(bool on);
    void SetUseDefaultAxesSettings(bool on);
    void SetUseDefaultSplitGraphOnBackwardsTime(bool on);
    void SetUseDefaultCSVDateStamp(bool on);
    void SetUseDefaultSounds(bool on);

    // OK: every value into `project`. A direct baud rate that is not one of the
    // accepted speeds keeps the project's old one ("<text> is not a valid baud
    // rate"), a port that is not "COM" and a number keeps the old port; the
    // messages say what was refused. The unit library field becomes the stored
    // unit library.
    std::vector<std::string> ApplyTo(TVestrelProject& project) const;

private:
    fs::path FProgramFolder;
};

// What the port selector shows for a stored port number: "COM" and the number.
std::string ComPortSelectorText(int32_t port);

// OK of the options window for the active project: applies the model, writes
// the settings file and applies the project again. Refused values and a settings
// file that cannot be written are reported through DisplayError; false when the
// file was not written.
bool SaveProjectOptions(TProjectManager& manager, const TProjectOptionsModel& model,
                        TLoadProjectResult* load = nullptr);
