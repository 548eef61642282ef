#pragma once
// Sensor records of the first-generation notepad layout: the 53-byte record as
// stored and its decoded form, which the sensor model fills from a sensor.

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/RangeArray.h"

#pragma pack(push, 1)
struct TKB16SensorData {
    char Name[8] = {};
    char Description[10] = {};
    uint8_t Reserved1 = 0;
    uint8_t Reserved2 = 0;
    uint8_t Reserved3 = 0;
    uint8_t StatusByte = 0;
    uint8_t StatusByte2 = 0;
    float Coefficient[6] = {};  // Coefficient[0..5], 4-byte floats
    char EngUnit[4] = {};
    uint8_t VoltThresh = 0;
    uint8_t PowerConsumption = 0;

    static constexpr size_t Size = 53;
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};
#pragma pack(pop)
static_assert(sizeof(TKB16SensorData) == 53, "the sensor record is 53 packed bytes");

struct TKB16DecodedSensorData {
    std::string Name;
    std::string Description;
    bool Calibrated = false;
    bool N5VoltScale = false;
    bool ExtendedDelay = false;
    std::string WarmUp;
    bool Logarithmic = false;
    int32_t Resistance = 0;
    double Excitation = 0;
    TRangeArray<double, 0, 5> Coefficient;
    std::string EngUnit;
    double VoltThresh = 0;
    uint8_t PowerConsumption = 0;
};
