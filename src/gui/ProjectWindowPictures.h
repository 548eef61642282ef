#pragma once
// Pictures of the project windows for the screenshots command: the project list,
// the create, unpack and packed-projects windows, and one picture per tab of the
// options window, all on a sample project registered beside the active one.

#include <functional>
#include <string>

class QWidget;
class TMainWindow;

void SaveProjectWindowPictures(TMainWindow& window,
                               const std::function<void(QWidget&, const std::string&)>& save);
