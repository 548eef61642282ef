/*
 * Activates, loads, creates and removes projects, sending messages, questions and waits through
 * the hooks. StartUp, CreateNewProject and RemoveFromList lead into ChangeActiveProject, which
 * checks the folder, reads the settings from a private temporary copy, applies them with
 * LoadProject and only then records the project in projects.ini. The manager's public fields,
 * above all CurrentProject and ActiveProject, are the shared state, and they change step by step
 * during a switch. Failures inside a switch are reported as messages, so callers must look at
 * Activated in the result.
 */
#include "projects/ProjectUnit.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include "processing/LegacyKV4Files.h"
#include "settings/ProjectConfigIni.h"
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

// With 1300 ms after each failure, sixty failed copies take about 78 seconds before the last,
// unguarded try.
constexpr int kCopyAttempts = 60;
constexpr int kCopyRetryDelay = 1300;
constexpr int kActivationAttempts = 60;
// Exclusive upper bound in milliseconds of a random pause: a failed write waits 0 to 4999 ms, so
// sixty failures last under five minutes.
constexpr int kActivationBackOff = 5000;

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool IsDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// An empty setting counts as a missing file and is answered before any path is resolved.
bool FileExists(const std::string& stored) {
    if (stored.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(ResolveStoredPath(stored), ec);
}

}  // namespace

// ---- TVestrelProject ---------------------------------------------------------

TVestrelProject::TVestrelProject() {
    // A project that has not read a settings file yet starts with these two options equal to their
    // own default values.
    Options.UseMultipleVerticalAxes = Options.DefaultUseMultipleVerticalAxesValue;
    Options.SplitGraphOnBackwardsTime = Options.DefaultSplitGraphOnBackwardsTimeValue;
}

fs::path TVestrelProject::SettingsFileName() const {
    return ProjectSettingsFile(PathFromStored(BaseFolder), Name);
}

void TVestrelProject::OpenConfigFromIni(const std::string& fileName,
                                        const fs::path& programFolder) {
    // BaseFolder must be set before this call, because it becomes the project folder handed to the
    // reader. The leading :: below picks the free function, which this member's name would
    // otherwise hide.
    TConfigFolders folders{PathFromStored(BaseFolder), programFolder};
    ::OpenConfigFromIni(fileName, folders, ComSettings, Options, Audio);
}

void TVestrelProject::SaveConfigAsIni(const std::string& fileName) const {
    ::SaveConfigAsIni(fileName, ComSettings, Options, Audio);
}

// ---- TProjectManager ---------------------------------------------------------

TProjectManager::TProjectManager(TProjectEnvironment env, TProjectHooks hooks)
    : FEnv(std::move(env)), FHooks(std::move(hooks)) {
    // The engine sits behind a shared pointer so that each call advances one sequence, also when
    // the function object is copied.
    auto engine = std::make_shared<std::mt19937>(
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    FDefaultRandom = [engine](int range) {
        // The distribution includes both ends, hence range - 1: a range of 5000 gives 0 to 4999.
        // The range must be at least 1.
        return std::uniform_int_distribution<int>(0, range - 1)(*engine);
    };
}

void TProjectManager::Error(const std::string& message) const {
    if (FHooks.DisplayError) FHooks.DisplayError(message);
}

// Without a Sleep hook this blocks the calling thread for the full time.
void TProjectManager::Wait(int milliseconds) const {
    if (FHooks.Sleep)
        FHooks.Sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int TProjectManager::RandomBelow(int range) {
    return FHooks.Random ? FHooks.Random(range) : FDefaultRandom(range);
}

fs::path TProjectManager::ActiveSettingsFile() const {
    return ProjectSettingsFile(PathFromStored(ActiveProjectPath), ActiveProject);
}

// A private name in the temporary folder, so that several program instances can
// read the same project at once.
std::string TProjectManager::TempProjectFileName(const std::string& title) {
    // The file name uses the whole part and five decimals of the time: 45000.25 gives 45000 and
    // 25000. Copies named within the same step differ only by the random number.
    const TDateTime now = Now();
    const double whole = std::floor(now);
    const int64_t fraction = static_cast<int64_t>((now - whole) * 100000);
    // Nothing in a project name may lead the copy out of the temporary folder; the
    // numbers after it need 40 bytes at most.
    const std::string safeTitle = SafeFileNamePart(title, MaxFileNameBytes - 48);
    return (FEnv.TempFolder / (safeTitle + IntToStr(RandomBelow(1215752191)) +
                               IntToStr(static_cast<int64_t>(whole)) + IntToStr(fraction) +
                               ".ini"))
        .string();
}

// Tries to store the current project until a write succeeds. The random pause keeps two instances
// that failed together from retrying in step. ChangeActiveProject goes on whatever the answer, so
// a project can be open without being recorded.
bool TProjectManager::RecordActivation(const std::string& title, const std::string& path) {
    std::string reason;
    for (int attempt = 1; attempt <= kActivationAttempts; ++attempt) {
        try {
            WriteCurrentProject(ProjectsIni(), title, path);
            return true;
        } catch (const std::exception& e) {
            reason = e.what();
            Wait(RandomBelow(kActivationBackOff));
        }
    }
    // Only the reason of the last failed attempt is shown.
    Error("SetCurrentProjectAttempt = " + IntToStr(kActivationAttempts) +
          "The current project could not be set in " + ProjectsIni().string() + " " + reason);
    return false;
}

TActivationResult TProjectManager::StartUp() {
    if (FEnv.Edition == peSingleLogger)
        return ChangeActiveProject("Sentrel2", FEnv.ProgramFolder.string());
    TProjectsBootstrap boot;
    try {
        boot = BootstrapProjectsIni(FEnv);
        // This error is one the bootstrap survived: boot still holds a usable project. The catch
        // below handles a bootstrap that gave no answer and falls back to the default name and
        // folder, so an activation is still tried.
        if (!boot.LegacyCopyError.empty())
            Error("The projects list of the earlier version could not be copied: " + boot.LegacyCopyError);
    } catch (const std::exception& e) {
        Error(e.what());
        boot.Name = "Vestrel";
        boot.Path = FEnv.DefaultProjectFolder.string();
    }
    return ChangeActiveProject(boot.Name, boot.Path);
}

// Switches to the project in the given folder. Exceptions from the steps inside the try end as a
// message with Activated still false, while the fields set before the failure keep their new
// values.
TActivationResult TProjectManager::ChangeActiveProject(const std::string& title,
                                                       const std::string& path) {
    TActivationResult result;
    const fs::path folder = PathFromStored(path);
    // A refused folder leaves no project active and points ActiveProjectPath at the temporary
    // folder; CurrentProject is not touched.
    if (path.empty() || !IsDirectory(folder)) {
        ActiveProject.clear();
        ProjectNameStr.clear();
        ActiveProjectPath = FEnv.TempFolder.string();
        result.Caption = AppTitle;
        Error(path + " could not be found." + "  Please correct the error or select another project.");
        return result;
    }

    // Both are declared outside the try so that the message in the last catch can name them.
    int attempt = 0;
    std::string tempProjectFile;
    try {
        ActiveProject = title;
        ActiveProjectPath = path;
        // The single-logger edition skips this block, so its Caption and ProjectLabel come back
        // empty.
        if (FEnv.Edition != peSingleLogger) {
            result.ProjectLabel = "Project: " + title;
            result.Caption = AppTitle + " - " + title;
            if (!Trim(SiteDescription).empty()) result.Caption += " - " + SiteDescription;
            ProjectNameStr = result.ProjectLabel;
            // The folders are made before the samples are copied into the project. A sample that
            // fails is reported without stopping the switch.
            CreateProjectTree(folder);
            std::vector<std::string> sampleErrors;
            result.CopiedSamples = CopySampleFiles(FEnv.SamplesFolder(), folder, &sampleErrors);
            for (const std::string& e : sampleErrors) Error(e);
        }

        tempProjectFile = TempProjectFileName(title);
        const fs::path settingsFile = ProjectSettingsFile(folder, title);
        std::error_code ec;
        // An empty settings file is enough to open a project, since missing keys take their
        // defaults; without a file the copy below would fail.
        if (!fs::exists(settingsFile, ec)) WriteFileAtomic(settingsFile, std::string_view());

        bool copied = false;
        // Success on the third try leaves attempt at 3. When all tries fail the loop ends with 61,
        // which is why the count is set back below.
        for (attempt = 1; attempt <= kCopyAttempts; ++attempt) {
            try {
                CopyFileAtomic(settingsFile, tempProjectFile);
                copied = true;
                break;
            } catch (const std::exception& e) {
                Error("CopyAttempt = " + IntToStr(attempt) + " Exception = " + e.what());
                Wait(kCopyRetryDelay);
            }
        }
        // One last copy outside the inner try: if it throws, the outer catch ends the activation;
        // if it works, the switch goes on.
        if (!copied) {
            attempt = kCopyAttempts;
            CopyFileAtomic(settingsFile, tempProjectFile);
        }
        result.CopyAttempts = attempt;

        // Starting from a fresh object keeps settings of the previous project from surviving in
        // the new one.
        CurrentProject = TVestrelProject();
        CurrentProject.Name = title;
        CurrentProject.BaseFolder = path;
        // This inner try exists to delete the temporary copy on failure too; the exception then
        // travels on to the outer catch.
        try {
            const TIniFile ini(tempProjectFile);
            TConfigFolders folders{folder, FEnv.ProgramFolder};
            OpenConfigFromIni(ini, folders, CurrentProject.ComSettings, CurrentProject.Options,
                              CurrentProject.Audio);
            // The modem setup is read from the same copy, so it matches the other settings even if
            // the real file changes meanwhile.
            result.Modems = LoadModemConfigToProject(CurrentProject.ComSettings, ini, "",
                                                     TelephonyDevices, FHooks.DisplayError);
        } catch (...) {
            fs::remove(tempProjectFile, ec);
            throw;
        }
        fs::remove(tempProjectFile, ec);

        // Loading comes before recording, so a project whose settings cannot be read does not
        // replace the current one in projects.ini.
        result.Load = LoadProject(CurrentProject);
        RecordActivation(title, path);

        TAudioOptions& audio = CurrentProject.Audio;
        // LoadProject has already swapped a missing sound for the default one, so this file is
        // absent only when the default is absent as well.
        if (audio.Enabled && FHooks.PlaySound && FileExists(audio.RawProcessingCompleteWavFile)) {
            if (FHooks.PlaySound(ResolveStoredPath(audio.RawProcessingCompleteWavFile).string())) {
                result.TestSoundPlayed = true;
            } else {
                // Audio is switched off both in memory and in the real settings file; the
                // temporary copy is already gone. Writing it to disk makes the choice last beyond
                // this session.
                audio.Enabled = false;
                result.AudioDisabled = true;
                TIniFile ini(settingsFile.string());
                ini.WriteBool(SectionAudio, "Audio Feedback", false);
                ini.UpdateFile();
                Error("There was a problem trying to play a test sound on this computer.  Orvane "
                      "has disabled audio for this project.");
            }
        }

        if (FEnv.Edition == peSingleLogger) {
            const fs::path data = FEnv.MyLoggerDataFolder();
            if (!IsDirectory(data)) {
                if (FHooks.DisplayInfo) FHooks.DisplayInfo("Creating PathToData");
                fs::create_directories(data, ec);
            }
            result.SiteDialogFolder = result.ChartDialogFolder = data;
        } else {
            result.SiteDialogFolder = ProjectSubFolder(folder, "SITE");
            result.ChartDialogFolder = ProjectSubFolder(folder, "TXT");
        }
        // Set as the last step, so that an exception anywhere above leaves it false.
        result.Activated = true;
    } catch (const std::exception& e) {
        // An attempt of 0 means that the failure came before the copying began, and an empty file
        // name that it came before the name was made.
        Error("CopyAttempt=" + IntToStr(attempt) + "\r\n" + "TempProjectFile=" + tempProjectFile +
              "\r\n" + "Trying to change the project caused an exception.  " +
              "  The exception read:" + "\r\n" + e.what());
    }
    return result;
}

// Applies the settings to the manager and collects what the window shows. It also changes the
// project passed in: the logger generations and missing sound files are corrected there. The
// viewer edition skips the communication part, so those results keep their initial values, such as
// a baud rate of 0.
TLoadProjectResult TProjectManager::LoadProject(TVestrelProject& project) {
    TLoadProjectResult result;
    TAllCommunicationSettings& com = project.ComSettings;
    if (FEnv.Edition != peViewer) {
        if (FEnv.Edition == peSingleLogger) {
            com.DefaultLoggerGeneration.Direct = 2;
            com.DefaultLoggerGeneration.Modem = 2;
            com.DefaultLoggerGeneration.Packet = 2;
            result.LoggerGenerationEntry = 2;
        } else {
            // Any stored value other than 2 selects the first generation, so 0 or 3 gives 1.
            result.LoggerGenerationEntry = com.DefaultLoggerGeneration.Direct == 2 ? 2 : 1;
        }
        result.DirectBaudRate = com.Direct.BaudRate;
        result.DirectTimeOut = com.Direct.TimeOut;

        PhoneBook.AvailableComPorts = AvailableComPorts;
        PhoneBook.LoadPhoneNumbers(ResolveStoredPath(project.Options.DefaultPhoneBook).string());
        result.PhoneBookLoaded = true;

        // The stored port is chosen only if it was found on this computer. With COM1 and COM4
        // present, a stored 3 matches nothing and COM1 is taken; with no ports the selection stays
        // empty.
        const std::string port = "COM" + IntToStr(com.Direct.DefaultComPort);
        for (const std::string& p : AvailableComPorts)
            if (p == port) result.SelectedComPort = port;
        if (result.SelectedComPort.empty() && !AvailableComPorts.empty())
            result.SelectedComPort = AvailableComPorts.front();
    }
    result.StatusFormatFile = UpperCase(ExtractFileName(project.Options.DefaultFormatFile));
    CustomUnitsFile = project.Options.CustomUnitsFile;
    result.LoadCustomUnits = FEnv.Edition != peSingleLogger;

    TAudioOptions& audio = project.Audio;
    const fs::path& program = FEnv.ProgramFolder;
    // Each missing sound is replaced on its own. The change is in memory only, but a later save of
    // this project writes the replaced path.
    if (!FileExists(audio.MonitorPulseWavFile))
        audio.MonitorPulseWavFile = DefaultMonitorPulseWavFile(program);
    if (!FileExists(audio.DownloadSuccessfulWavFile))
        audio.DownloadSuccessfulWavFile = DefaultDownloadWavFile(program);
    if (!FileExists(audio.CommunicationsErrorWaveFile))
        audio.CommunicationsErrorWaveFile = DefaultComErrorWavFile(program);
    if (!FileExists(audio.RawProcessingCompleteWavFile))
        audio.RawProcessingCompleteWavFile = DefaultRawProcessedWavFile(program);

    // The path is returned even when the file is missing; the next flag tells whether it can be
    // loaded.
    result.DefaultFormatFile = project.Options.DefaultFormatFile;
    result.LoadDefaultFormatFile = FileExists(project.Options.DefaultFormatFile);
    result.LeftAxisFixed = project.Options.UseMultipleVerticalAxes;
    LastLoad = result;
    return result;
}

bool TProjectManager::CreateNewProject(const std::string& projectName,
                                       const std::string& projectPath) {
    // The name is checked before anything touches the disk, so a refused name leaves no folder or
    // file behind.
    if (const std::string refusal = ProjectNameRefusal(projectName); !refusal.empty()) {
        Error(refusal);
        return false;
    }
    const fs::path folder = PathFromStored(projectPath);
    std::error_code ec;
    if (!IsDirectory(folder)) {
        if (!FHooks.Confirm || !FHooks.Confirm("The folder " + projectPath +
                                               " does not exist. Would you like to " + "create it?"))
            return false;
        // Only the last folder level is created. A missing parent sets ec, which becomes the
        // message below.
        fs::create_directory(folder, ec);
        if (ec) {
            Error("There was an error trying to create " + projectPath);
            return false;
        }
    }
    try {
        TIniFile ini(ProjectSettingsFile(folder, projectName).string());
        const fs::path kv4 = ResolveStoredPath((folder / "kv4.cfg").string());
        if (fs::is_regular_file(kv4, ec)) {
            // An unreadable legacy configuration is reported and creation continues without it.
            // The file is read completely before the first key is written, so a failed read leaves
            // none of its values.
            try {
                const TKV4ConfigData config = ReadKV4ConfigFile(kv4);
                ini.WriteInteger(SectionDirect, "Baud Rate", config.LocalBaudRate);
                ini.WriteInteger(SectionDirect, "COM Port", config.COMPort);
                ini.WriteString(SectionDataProcessing, "Default Format File", config.ActiveFormat);
            } catch (const std::exception& e) {
                Error("The legacy configuration " + kv4.string() + " could not be read: " +
                      e.what());
            }
        }
        // The settings file is written before the project is registered, so a failed write adds no
        // entry to projects.ini.
        ini.UpdateFile();
        RegisterProject(ProjectsIni(), projectName, projectPath);
    } catch (const std::exception& e) {
        Error(e.what());
        return false;
    }
    // The registration stays even when this activation fails and false is returned.
    return ChangeActiveProject(projectName, projectPath).Activated;
}

bool TProjectManager::RemoveFromList(const std::string& name) {
    const std::vector<TRegisteredProject> registered = ReadRegisteredProjects(ProjectsIni());
    const std::string refusal = RemoveProjectRefusal(registered, name);
    if (!refusal.empty()) {
        Error(refusal);
        return false;
    }
    try {
        UnregisterProject(ProjectsIni(), name);
    } catch (const std::exception& e) {
        Error(e.what());
        return false;
    }
    // The list is read again after the removal, and its first row is activated whichever project
    // was removed: taking B out of A, B, C activates A. The return value reports the removal, not
    // this activation.
    const std::vector<TRegisteredProject> rest = ReadRegisteredProjects(ProjectsIni());
    if (!rest.empty()) ChangeActiveProject(rest.front().Name, rest.front().Path);
    return true;
}
