#pragma once
// The JSON that orvane-cli prints: one object per command (--json), made with
// Qt's JSON classes, keys in the style of the program's own field names
// ("UnitNumber", "SiteFile"), printed compact on one line of standard output.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <string>
#include <vector>

// A text of the files (bytes, Latin-1 where characters matter) as a JSON string.
QJsonValue JsonText(const std::string& latin1);
// File names and paths as they are (UTF-8 on this system).
QJsonValue JsonPath(const std::string& path);
QJsonArray JsonTexts(const std::vector<std::string>& texts);
// A double that may be NaN or infinite: null then.
QJsonValue JsonNumber(double value);

// One line on standard output.
void PrintJson(const QJsonObject& object);
