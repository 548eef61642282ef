#pragma once
// orvane --screenshots DIR: PNG pictures of the main window of each edition at
// 1366 by 768 and of every dialog of the window layer, for looking at the
// layout without a display (QT_QPA_PLATFORM=offscreen works). The windows run
// on a scratch program folder, so no project or setting of the user changes.

#include <string>

struct TMainWindowSetup;

// The number of pictures written, or -1 with `error` set.
int WriteScreenshots(const TMainWindowSetup& setup, const std::string& folder, std::string& error);
