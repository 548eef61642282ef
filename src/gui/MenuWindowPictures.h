#pragma once
// Pictures of the windows the menus open that need a moment's setting up: the
// firmware window with a programmer's output, the sector choice, and the site
// file dialog (for orvane --screenshots).

#include <functional>
#include <string>

class QWidget;
class TMainWindow;

void SaveMenuWindowPictures(TMainWindow& window, const std::function<void(QWidget&, const std::string&)>& save);
