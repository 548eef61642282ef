/*
 * Turns byte strings, paths and doubles into JSON values and writes a finished object to standard
 * output.
 */
#include "CliJson.h"

#include <QJsonDocument>
#include <cmath>
#include <cstdio>

QJsonValue JsonText(const std::string& latin1) {
    // Each byte becomes the character with the same code, so 0xE9 gives é and no byte is invalid;
    // the explicit length keeps NUL bytes.
    return QString::fromLatin1(latin1.data(), qsizetype(latin1.size()));
}

QJsonValue JsonPath(const std::string& path) { return QString::fromStdString(path); }

QJsonArray JsonTexts(const std::vector<std::string>& texts) {
    QJsonArray a;
    for (const std::string& t : texts) a.append(JsonText(t));
    return a;
}

QJsonValue JsonNumber(double value) { return std::isfinite(value) ? QJsonValue(value) : QJsonValue(); }

void PrintJson(const QJsonObject& object) {
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
