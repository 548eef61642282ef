#pragma once
// The engineering shortcuts of the main window (Ctrl+Shift and a letter). Only
// those whose page exists are installed: Ctrl+Shift+A shows the "Admin" button
// of the navigation column.

class TMainWindow;

void InstallEngineeringShortcuts(TMainWindow& window);
