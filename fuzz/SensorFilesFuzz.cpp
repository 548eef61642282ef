// Sensor (".sen"), sensor format (".sff") and older format (".FMT") texts.
#include <exception>
#include <string>

#include "sensors/SensorFormat.h"
#include "util/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TIniFile ini;
    ini.LoadFromText(text);
    static const TUnits& units = *new TUnits;
    try {
        // Kept for the whole run, so each input loads into an object that earlier inputs,
        // including ones that threw, have already used.
        static TOrmSensor& sensor = *new TOrmSensor;
        sensor.LoadFromIni(ini, "");
        sensor.Value(units, 1.0);
        sensor.UnitAbbreviation(units);
        sensor.FitCurve();
    } catch (const std::exception&) {
    }
    static TOrmSensorFormat& format = *new TOrmSensorFormat;
    try {
        format.LoadFromIniFile(ini);
        for (int c = 1; c <= FormatChannels; ++c) format.Channel[c].Value(units, 0.5);
        TNotepadBlock block;
        format.EncodeToNotepad(block);
    } catch (const std::exception&) {
    }
    // Outside both try blocks, so an exception here ends the run as a failure; it loads into the
    // format object the INI pass has just used.
    format.LoadKV4FmtText(text);
    return 0;
}
