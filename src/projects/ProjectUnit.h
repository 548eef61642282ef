#pragma once
// The open project and the one way to switch projects.
//
// TProjectManager holds what the main window keeps about projects (the current
// project, ActiveProject, ActiveProjectPath, the phone book) and carries out
// activation, creation and removal headlessly: what the window must show comes
// back as a result, and messages, sounds and waits go through TProjectHooks, so
// orvane-cli and the tests use the same code without a window.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "projects/PhoneBookUnit.h"
#include "projects/ProjectFolders.h"
#include "projects/ProjectsRegistry.h"
#include "projects/TelephonyDevices.h"
#include "settings/CommunicationSettings.h"
#include "settings/ProjectOptions.h"

namespace fs = std::filesystem;

class TVestrelProject {
public:
    TVestrelProject();

    std::string Name;        // also the settings file's base name
    std::string BaseFolder;  // as stored in projects.ini
    TAllCommunicationSettings ComSettings;
    TProjectOptions Options;
    TAudioOptions Audio;

    // BaseFolder + "/" + Name + ".ini".
    fs::path SettingsFileName() const;
    // Fills the three settings objects from a settings file (defaults for every
    // missing key; a malformed number throws EConvertError).
    void OpenConfigFromIni(const std::string& fileName, const fs::path& programFolder);
    // Writes every key through a temporary file; throws std::runtime_error.
    void SaveConfigAsIni(const std::string& fileName) const;
};

// Messages, questions and waits of project operations. Every member may be left
// empty: messages are then dropped, questions answered "No"/"Cancel", waits skipped
// only when Sleep is set to do nothing (the default really waits).
struct TProjectHooks {
    std::function<void(const std::string&)> DisplayError;
    std::function<void(const std::string&)> DisplayInfo;
    // OK/Cancel confirmation; empty means Cancel.
    std::function<bool(const std::string&)> Confirm;
    // Plays a sound file; false when it could not be played. Empty: no test sound.
    std::function<bool(const std::string& wavFile)> PlaySound;
    std::function<void(int milliseconds)> Sleep;
    // A random number in [0, range); empty uses a generator seeded from the clock.
    std::function<int(int range)> Random;
};

// The non-window parts of applying a project (what the window then shows).
struct TLoadProjectResult {
    int LoggerGenerationEntry = 1;  // entry selected in the generation selector
    int DirectBaudRate = 0;
    int DirectTimeOut = 0;         // data-return and talk time-outs
    std::string SelectedComPort;   // port shown and opened, empty when none
    std::string StatusFormatFile;  // status bar: default format file name in upper case
    bool LoadDefaultFormatFile = false;  // the default sensor-format file exists
    std::string DefaultFormatFile;
    bool LoadCustomUnits = false;  // load CustomUnitsFile as the custom unit library
    bool LeftAxisFixed = false;    // main chart left axis fixed from -100 to 100
    bool PhoneBookLoaded = false;
};

// What the window shows after ChangeActiveProject.
struct TActivationResult {
    bool Activated = false;
    std::string Caption;
    std::string ProjectLabel;
    fs::path SiteDialogFolder, ChartDialogFolder;
    std::vector<fs::path> CopiedSamples;
    bool TestSoundPlayed = false;
    bool AudioDisabled = false;  // the test sound failed
    int CopyAttempts = 0;
    TModemConfigResult Modems;
    TLoadProjectResult Load;
};

class TProjectManager {
public:
    TProjectManager(TProjectEnvironment env, TProjectHooks hooks = {});

    const TProjectEnvironment& Environment() const { return FEnv; }
    TProjectHooks& Hooks() { return FHooks; }

    TVestrelProject CurrentProject;
    std::string ActiveProject;      // name
    std::string ActiveProjectPath;  // folder
    std::string ProjectNameStr;     // label text
    std::string CustomUnitsFile;
    std::string AppTitle = "Orvane";
    std::string SiteDescription;  // the site description label (part of the caption)
    bool UnpackingProject = false;
    TPhoneBook PhoneBook;
    std::vector<std::string> AvailableComPorts;  // serial ports found at start-up
    std::vector<TTelephonyDevice> TelephonyDevices;
    // What the last LoadProject did, for the window to show (port, format file).
    TLoadProjectResult LastLoad;

    // Start-up: the single-logger edition activates "Sentrel2" in the program
    // folder; the others bootstrap projects.ini and activate its current project.
    TActivationResult StartUp();

    TActivationResult ChangeActiveProject(const std::string& title, const std::string& path);
    TLoadProjectResult LoadProject(TVestrelProject& project);

    // Creates the folder (one level, after confirmation), the settings file (with
    // the baud rate, COM port and format file of a kv4.cfg found there), registers
    // and activates the project. False when the user cancelled or it failed
    // (reported through DisplayError).
    bool CreateNewProject(const std::string& projectName, const std::string& projectPath);

    // Removes a project from projects.ini (its files stay) and activates the
    // project now in the first row; refused with a message when fewer than two
    // projects are registered.
    bool RemoveFromList(const std::string& name);

    fs::path ProjectsIni() const { return FEnv.ProjectsIniPath(); }
    // Settings file of the active project.
    fs::path ActiveSettingsFile() const;

private:
    void Error(const std::string& message) const;
    void Wait(int milliseconds) const;
    int RandomBelow(int range);
    std::string TempProjectFileName(const std::string& title);
    bool RecordActivation(const std::string& title, const std::string& path);

    TProjectEnvironment FEnv;
    TProjectHooks FHooks;
    std::function<int(int)> FDefaultRandom;
};
