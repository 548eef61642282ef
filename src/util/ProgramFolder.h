#pragma once
// The program folder (projects.ini, ports.ini, Units.xml, Samples/, Sounds/):
// $ORVANE_HOME when set, else $XDG_DATA_HOME/Orvane, else ~/.local/share/Orvane.
// An empty variable counts as unset. Every layer that reads a file of the
// program folder asks here, so they all meet the same folder.

#include <filesystem>

std::filesystem::path ProgramFolderFromEnvironment();
