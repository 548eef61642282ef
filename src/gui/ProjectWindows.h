#pragma once
// The project windows as the main menu, the navigation column and file opening
// reach them: each call shows its window modally (or asks for a file first) and
// brings the main window up to date with the project that is active afterwards.

#include <string>

class TMainWindow;

// "Change Project": the project list.
void ShowProjectList(TMainWindow& window);
// "New Project": the create-new-project window, centred on the screen.
bool ShowNewProjectWindow(TMainWindow& window);  // true when a project was made
// "Pack Project": asks where to write the packed project of `folder`.
void PackProjectWithDialog(TMainWindow& window, const std::string& name, const std::string& folder);
// "Unpack Project": asks for a packed project, then shows the unpack window.
void UnpackProjectWithDialog(TMainWindow& window);
// The unpack window for one packed project, with the proposed name and folder
// (nothing happens while another unpack window is shown).
void ShowUnpackWindow(TMainWindow& window, const std::string& packedProjectFile);
// "Options": the project options window of the active project.
void ShowProjectOptions(TMainWindow& window);
// The packed projects of a folder to unpack, one after the other; nothing
// happens when the folder holds none.
void ShowLoadProjectFiles(TMainWindow& window, const std::string& folder);
