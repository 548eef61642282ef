#pragma once
// Opening a file by its type, below the window: the dispatch of FileDispatch.h
// carried out on the site download and the application state, with the
// questions asked through the prompt (an unattended front end answers them by
// policy). The window then shows the page that presents the file; the command
// line prints what was opened.
//
//   TFileOpenContext context{site, state, prompt, messages};
//   context.ProjectFolder = ...;
//   const TFileOpenResult r = OpenVestrelFile(fileName, context);
//
// Packed projects and command lists are left to the caller (the unpack window
// or command, the command queue): the result names their action and target.

#include <filesystem>
#include <string>
#include <vector>

#include "app/FileDispatch.h"
#include "settings/ProjectOptions.h"

class TApplicationState;
class TMessageSink;
class TPromptInterface;
class TSiteDownload;

struct TFileOpenContext {
    TFileOpenContext(TSiteDownload& site, TApplicationState& state, TPromptInterface& prompt,
                     TMessageSink& messages)
        : Site(site), State(state), Prompt(prompt), Messages(messages) {}

    TSiteDownload& Site;
    TApplicationState& State;
    TPromptInterface& Prompt;
    TMessageSink& Messages;
    bool ViewerEdition = false;
    // RAW processing: the active project (empty: none), its options and the
    // unit library (empty: none).
    std::filesystem::path ProjectFolder;
    TProjectOptions Options;
    std::filesystem::path UnitsFile;
    // Packed projects are unpacked into this folder + the project name.
    std::string UnpackRoot;
};

struct TFileOpenResult {
    TFileDispatch Dispatch;
    bool Ok = false;        // the file was taken (or needs its caller: packed projects, command lists)
    bool Declined = false;  // a question was answered no: nothing was done
    std::string Error;      // why it failed, one line
    std::vector<std::string> Warnings;
    // The file the presenting page reads: the file itself, or the PRN file a
    // RAW file was processed into; its chart type ("PRN" ... "DCF").
    std::string Shown;
    std::string GraphFileType;
    std::string SensorName;            // a sensor file's sensor
    TPackedProjectTarget UnpackTarget;  // a packed project's name and folder
};

// False (with Error) when the file does not exist or cannot be taken; an
// unknown extension (and any but the viewer's types in the viewer edition) is
// Ok with the action faNothing.
TFileOpenResult OpenVestrelFile(const std::string& fileName, TFileOpenContext& context);
