// The sensor format in the logger's notepad memory: a compact one-block encoding
// (at most 8 distinct calibration curves and a per-channel offset for channels
// 1-16) and a three-block encoding with double-precision coefficients for 23
// channels.

#include <cmath>
#include <cstring>
#include <limits>

#include "logger/records/XorParity.h"
#include "sensors/SensorFormat.h"
#include "sensors/SensorFormatTexts.h"
#include "util/HexUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

// Writes a 4-byte IEEE single, most significant byte first: 1.0 becomes 3F 80 00 00. Values beyond
// the float range are turned into infinities explicitly, because casting such a double to float is
// undefined in C++.
void SingleToBytesForNotepad(double value, uint8_t* bytes) {
    float f;
    if (std::isnan(value))
        f = std::numeric_limits<float>::quiet_NaN();
    else if (value > std::numeric_limits<float>::max())
        f = std::numeric_limits<float>::infinity();
    else if (value < -std::numeric_limits<float>::max())
        f = -std::numeric_limits<float>::infinity();
    else
        f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // The shifts run 24, 16, 8, 0, so the byte order in the block does not depend on the machine.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
}

double BytesToSingleForNotepad(const uint8_t* bytes) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | bytes[i];
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Stores all 64 bits, most significant byte first, so unlike the single form the value survives a
// round trip unchanged.
void DoubleToBytesForNotepad(double value, uint8_t* bytes) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
}

// Rebuilds the bits in the order DoubleToBytesForNotepad wrote them; memcpy reinterprets them
// without breaking aliasing rules.
double BytesToDoubleForNotepad(const uint8_t* bytes) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | bytes[i];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

namespace {

constexpr uint8_t Blank = 0x20;
constexpr int BlankMonth = 15;
constexpr int BlankYear = 127;

// Fills exactly `length` bytes: longer text is cut, shorter text is padded with blanks, and no
// terminator is written.
void PutText(uint8_t* p, const std::string& text, size_t length) {
    for (size_t i = 0; i < length; ++i) p[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : Blank;
}

// Trimming removes the padding of PutText, and with it any blanks the text itself had at its ends.
std::string GetText(const uint8_t* p, size_t length) {
    return Trim(std::string(reinterpret_cast<const char*>(p), length));
}

// Returns exactly `count` characters, which is what makes indexing the third one of a short unit
// valid in EncodeToNotepad.
std::string UnitChars(const std::string& engUnit, size_t count) {
    std::string out = engUnit.substr(0, count);
    out.resize(count, ' ');
    return out;
}

// Decides between the two unit forms of a record: index bytes when both indices are set, otherwise
// the characters of EngUnit.
bool HasDimensionAndBaseUnit(const TOrmSensor& s) {
    return s.BaseDimensionIndex != NoUnitIndex && s.BaseUnitIndex != NoUnitIndex;
}

// Packs two codes into one byte, resistance in the high four bits and excitation in the low four.
// 10000 with 5.0 gives 0x11, 9901 with 2.5 gives 0x00, and any other value is coded 15.
uint8_t ResistanceExcitationByte(const TOrmSensor& s) {
    const int high = s.Resistance == 9901 ? 0 : s.Resistance == 10000 ? 1 : 15;
    const int low = s.Excitation == 2.5 ? 0 : s.Excitation == 5.0 ? 1 : 15;
    return static_cast<uint8_t>(high << 4 | low);
}

// Reverses the high half of ResistanceExcitationByte. Code 15 and other unknown codes give 0, so
// an unlisted resistance is not recovered.
int NotepadResistance(uint8_t b) {
    const int high = b >> 4;
    return high == 0 ? 9901 : high == 1 ? 10000 : 0;
}

// Month and year of an "MM/YY" text; blank or short texts give the blank values.
bool DateParts(const std::string& date, int& month, int& year) {
    // The blank values are the largest that fit their fields, 15 in four bits and 127 in seven,
    // and are neither a month nor a two-digit year.
    if (Trim(date).empty() || date.size() < 5) {
        month = BlankMonth;
        year = BlankYear;
        return true;
    }
    // "07/25" gives 7 and 25. The character between them is not checked, and parts that are not
    // numbers make the encoding fail.
    return TryStrToInt(date.substr(0, 2), month) && TryStrToInt(date.substr(3, 2), year);
}

// The logger part shared by both encodings: strobe, serial number, dates, UTC
// offset code and position, starting at the strobe kind byte.
bool PutLoggerPart(const TOrmSensorFormat& f, uint8_t* p) {
    const TOrmSensor& strobe = f.Strobe;
    const bool kind3 = HasDimensionAndBaseUnit(strobe);
    int months[4], years[4];
    const std::string* dates[4] = {&f.CalibrationDate, &f.MemoryBatteryExpiry, &f.MainBatteryExpiry,
                                   &f.AuxiliaryBatteryExpiry};
    const bool flags[4] = {f.CalibrationExpires, f.MemoryBatteryExpires, f.MainBatteryExpires,
                           f.AuxiliaryBatteryExpires};
    // All four dates are converted before the first byte is written, so a bad date leaves `p`
    // untouched.
    for (int i = 0; i < 4; ++i)
        if (!DateParts(*dates[i], months[i], years[i])) return false;

    // The kind byte tells GetLoggerPart how to read bytes 19 to 21: 3 for unit indices, 2 for unit
    // text.
    p[0] = kind3 ? 3 : 2;
    PutText(p + 1, strobe.Name, 10);
    SingleToBytesForNotepad(strobe.coef[0], p + 11);
    SingleToBytesForNotepad(strobe.coef[1], p + 15);
    if (kind3) {
        p[19] = static_cast<uint8_t>(strobe.BaseDimensionIndex);
        p[20] = static_cast<uint8_t>(strobe.BaseUnitIndex);
        p[21] = static_cast<uint8_t>(strobe.AssignedUnitIndex);
    } else {
        PutText(p + 19, UnitChars(strobe.EngUnit, 3), 3);
    }
    PutText(p + 22, f.LoggerSerialNumber, 10);
    // Two months share a byte: July and a blank month give 0x7F.
    p[32] = static_cast<uint8_t>((months[0] & 15) << 4 | (months[1] & 15));
    p[33] = static_cast<uint8_t>((months[2] & 15) << 4 | (months[3] & 15));
    // The top bit of each year byte carries the expiry flag: year 25 with the flag set is 0x19 |
    // 0x80 = 0x99.
    for (int i = 0; i < 4; ++i) p[34 + i] = static_cast<uint8_t>((years[i] & 0x7F) | (flags[i] ? 0x80 : 0));
    p[38] = static_cast<uint8_t>(GetUTCOffsetValueFromTextString(f.UTCTimeOffset));
    SingleToBytesForNotepad(f.Latitude, p + 39);
    SingleToBytesForNotepad(f.Longitude, p + 43);
    SingleToBytesForNotepad(f.Elevation, p + 47);
    return true;
}

// A blank month or year becomes an empty part, so a fully blank date reaches FilterMonthYearString
// as "/".
std::string DateText(int month, int year) {
    const std::string m = month == BlankMonth ? std::string() : IntToStrPadded(month, 2);
    const std::string y = year == BlankYear ? std::string() : IntToStrPadded(year, 2);
    return FilterMonthYearString(m + "/" + y);
}

// Reads the offsets PutLoggerPart writes; the two must change together. The strobe is built from a
// fresh sensor, so whatever the block does not hold falls back to its default, and coefficients 2
// to 5 become 0.
void GetLoggerPart(TOrmSensorFormat& f, const uint8_t* p) {
    TOrmSensor strobe;
    strobe.Name = GetText(p + 1, 10);
    strobe.FileName = strobe.Name;
    strobe.coef = {BytesToSingleForNotepad(p + 11), BytesToSingleForNotepad(p + 15), 0, 0, 0, 0};
    if (p[0] == 3) {
        strobe.BaseDimensionIndex = p[19];
        strobe.BaseUnitIndex = p[20];
        strobe.AssignedUnitIndex = p[21];
    } else if (p[0] == 2) {
        strobe.EngUnit = GetText(p + 19, 3);
    }
    f.Strobe = std::move(strobe);
    f.LoggerSerialNumber = GetText(p + 22, 10);
    const int months[4] = {p[32] >> 4, p[32] & 15, p[33] >> 4, p[33] & 15};
    std::string* dates[4] = {&f.CalibrationDate, &f.MemoryBatteryExpiry, &f.MainBatteryExpiry,
                             &f.AuxiliaryBatteryExpiry};
    bool* flags[4] = {&f.CalibrationExpires, &f.MemoryBatteryExpires, &f.MainBatteryExpires,
                      &f.AuxiliaryBatteryExpires};
    for (int i = 0; i < 4; ++i) {
        *dates[i] = DateText(months[i], p[34 + i] & 0x7F);
        *flags[i] = (p[34 + i] & 0x80) != 0;
    }
    f.UTCTimeOffset = GetUTCOffsetStringFromValue(p[38]);
    f.Latitude = BytesToSingleForNotepad(p + 39);
    f.Longitude = BytesToSingleForNotepad(p + 43);
    f.Elevation = BytesToSingleForNotepad(p + 47);
}

// The comparison is exact, without tolerance. A NaN in C1 to C4 equals nothing, so such a channel
// does not share a curve with another.
bool SameCurve(const TOrmSensor& a, const TOrmSensor& b) {
    return a.coef[1] == b.coef[1] && a.coef[2] == b.coef[2] && a.coef[3] == b.coef[3] &&
           a.coef[4] == b.coef[4] && a.Logarithmic == b.Logarithmic && a.Resistance == b.Resistance &&
           a.Excitation == b.Excitation && a.BaseDimensionIndex == b.BaseDimensionIndex &&
           a.BaseUnitIndex == b.BaseUnitIndex;
}

// One-block layout.
constexpr size_t CurveField = 1;
// Eight records of 24 bytes fill 7 to 198, which puts the flag byte at 199.
constexpr size_t CurveRecords = 7;
constexpr size_t CurveLogFlags = 199;
// Sixteen records of 15 bytes fill 200 to 439, so the logger part starts at 440. Changing a record
// size moves everything behind it.
constexpr size_t ChannelRecords = 200;
constexpr size_t LoggerPart1 = 440;

// Three-block image layout (1-based positions).
constexpr size_t ImageSize = 1530;
// The 23 channel records of 63 bytes end at 1449. Two short records of 11 bytes follow, then three
// flag bytes at 1472, then the logger part.
constexpr size_t Channel24 = 1450;
constexpr size_t LogFlags3 = 1472;
constexpr size_t LoggerPart3 = 1475;

}  // namespace

// Works in a local block and copies it out at the very end, so every failure leaves the caller's
// block filled with blanks. Channels above 16 are not stored.
int TOrmSensorFormat::EncodeToNotepad(TNotepadBlock& block) const {
    block.fill(Blank);
    // Curves: channels that differ only in C0, C5 or the assigned unit share one.
    std::vector<int> curveChannel{1};  // channel whose sensor defines curve k (0-based)
    int curveOf[17] = {};
    curveOf[1] = 0;
    for (int c = 2; c <= 16; ++c) {
        int found = -1;
        for (size_t k = 0; k < curveChannel.size(); ++k) {
            if (SameCurve(Channel[curveChannel[k]], Channel[c])) {
                found = static_cast<int>(k);
                break;
            }
        }
        if (found < 0) {
            // A channel refers to its curve with three bits, so a ninth distinct curve cannot be
            // addressed.
            if (curveChannel.size() == 8) return npTooManyCurves;
            curveChannel.push_back(c);
            found = static_cast<int>(curveChannel.size()) - 1;
        }
        curveOf[c] = found;
    }
    const int curves = static_cast<int>(curveChannel.size());
    // Slots past the last curve also get a complete record, but no channel's index refers to them.
    std::vector<const TOrmSensor*> curveSensor;
    for (int k = 0; k < 8; ++k)
        curveSensor.push_back(k < curves ? &Channel[curveChannel[k]] : &Channel[curves]);

    TNotepadBlock b;
    b.fill(Blank);
    b[0] = 1;
    uint64_t field = 0;
    // Sixteen 3-bit indices make 48 bits, channel 1 lowest. Channel 3 on curve 2 adds 2 << 6,
    // which is 0x80 in the first of the six bytes.
    for (int c = 1; c <= 16; ++c) field |= static_cast<uint64_t>(curveOf[c] & 7) << (3 * (c - 1));
    for (int i = 0; i < 6; ++i) b[CurveField + i] = static_cast<uint8_t>(field >> (8 * i));
    uint8_t logFlags = 0;
    for (int k = 0; k < 8; ++k) {
        const TOrmSensor& s = *curveSensor[k];
        uint8_t* r = &b[CurveRecords + 24 * k];
        const bool kind1 = HasDimensionAndBaseUnit(s);
        r[0] = kind1 ? 1 : 0;
        // C0 is left out because it differs by channel; it goes into the channel record below.
        for (int i = 1; i <= 5; ++i) SingleToBytesForNotepad(s.coef[i], r + 1 + 4 * (i - 1));
        r[21] = ResistanceExcitationByte(s);
        if (kind1) {
            r[22] = static_cast<uint8_t>(s.BaseDimensionIndex);
            r[23] = static_cast<uint8_t>(s.BaseUnitIndex);
        } else {
            // Only two unit characters fit here. The third is kept in byte 14 of the channel
            // record.
            PutText(r + 22, UnitChars(s.EngUnit, 2), 2);
        }
        if (s.Logarithmic) logFlags |= static_cast<uint8_t>(1 << k);
    }
    b[CurveLogFlags] = logFlags;
    for (int c = 1; c <= 16; ++c) {
        const TOrmSensor& s = Channel[c];
        const TOrmSensor& curve = *curveSensor[curveOf[c]];
        uint8_t* r = &b[ChannelRecords + 15 * (c - 1)];
        PutText(r, s.Name, 10);
        SingleToBytesForNotepad(s.coef[0], r + 10);
        // The form follows the curve and not the channel, because the decoder knows only the kind
        // byte of the curve record.
        if (HasDimensionAndBaseUnit(curve))
            r[14] = static_cast<uint8_t>(s.AssignedUnitIndex);
        else
            r[14] = static_cast<uint8_t>(UnitChars(curve.EngUnit, 3)[2]);
    }
    if (!PutLoggerPart(*this, &b[LoggerPart1])) return npFailed;
    // The parity covers bytes 0 to 510, including the leading 1, so it must be computed after
    // everything else is in place.
    b[511] = CalcXORParity(b.data(), 511);
    block = b;
    return npOK;
}

// Lays all channels out in one 1530-byte image and then cuts it into three blocks. Channels 24 and
// 25 keep just a name and an assigned unit index. If a date cannot be converted, the blocks stay
// blank and SensorStrings stays empty.
int TOrmSensorFormat::EncodeTo3Notepads(TNotepadBlock& block1, TNotepadBlock& block2, TNotepadBlock& block3,
                                        TStringList& SensorStrings) const {
    block1.fill(Blank);
    block2.fill(Blank);
    block3.fill(Blank);
    SensorStrings.clear();
    // The extra element lets the 1-based positions be used directly as indices; element 0 is not
    // copied to a block.
    std::vector<uint8_t> image(ImageSize + 1, Blank);  // positions 1-1530
    uint8_t logFlags[3] = {0, 0, 0};
    for (int c = 1; c <= 23; ++c) {
        const TOrmSensor& s = Channel[c];
        // A record is 63 bytes: 1 for the kind, 48 for six doubles, 1 for resistance and
        // excitation, 3 for the unit and 10 for the name.
        uint8_t* r = &image[1 + 63 * (c - 1)];
        const bool kind1 = HasDimensionAndBaseUnit(s);
        r[0] = kind1 ? 1 : 0;
        for (int i = 0; i <= 5; ++i) DoubleToBytesForNotepad(s.coef[i], r + 1 + 8 * i);
        r[49] = ResistanceExcitationByte(s);
        if (kind1) {
            r[50] = static_cast<uint8_t>(s.BaseDimensionIndex);
            r[51] = static_cast<uint8_t>(s.BaseUnitIndex);
            r[52] = static_cast<uint8_t>(s.AssignedUnitIndex);
        } else {
            PutText(r + 50, UnitChars(s.EngUnit, 3), 3);
        }
        PutText(r + 53, s.Name, 10);
        // One bit per channel: channel 10 sets bit 1 of the second flag byte.
        if (s.Logarithmic) logFlags[(c - 1) / 8] |= static_cast<uint8_t>(1 << ((c - 1) % 8));
    }
    for (int c = 24; c <= 25; ++c) {
        uint8_t* r = &image[Channel24 + 11 * (c - 24)];
        r[0] = static_cast<uint8_t>(Channel[c].AssignedUnitIndex);
        PutText(r + 1, Channel[c].Name, 10);
    }
    for (int i = 0; i < 3; ++i) image[LogFlags3 + i] = logFlags[i];
    if (!PutLoggerPart(*this, &image[LoggerPart3])) return npFailed;

    TNotepadBlock* blocks[3] = {&block1, &block2, &block3};
    for (int n = 0; n < 3; ++n) {
        TNotepadBlock& b = *blocks[n];
        b[0] = 2;
        std::memcpy(&b[1], &image[510 * n + 1], 510);
        // Unlike the one-block form, the parity leaves out the leading 2 and covers just the 510
        // image bytes. A record may straddle two blocks.
        b[511] = CalcXORParity(b.data() + 1, 510);
    }
    // Also gives each full channel record as hex text, 63 byte values each followed by a blank,
    // with channel 1 first.
    for (int c = 1; c <= 23; ++c) {
        std::string line;
        for (int i = 0; i < 63; ++i) line += IntToHex(image[1 + 63 * (c - 1) + i], 2) + " ";
        SensorStrings.push_back(line);
    }
    return npOK;
}

// Size and leading byte are tested before the parity, so a blank block is reported as holding no
// sensor information and not as damaged. Both errors return before the format is touched. Channels
// 17 and up keep their values.
int TOrmSensorFormat::DecodeFromNotepad(const uint8_t* block, size_t size) {
    if (size < 512 || block[0] != 1) return npNoSensorInfo;
    if (CalcXORParity(block, 511) != block[511]) return npBadChecksum;

    uint64_t field = 0;
    for (int i = 0; i < 6; ++i) field |= static_cast<uint64_t>(block[CurveField + i]) << (8 * i);
    std::vector<TOrmSensor> curves(8);
    std::vector<int> kinds(8);
    for (int k = 0; k < 8; ++k) {
        const uint8_t* r = block + CurveRecords + 24 * k;
        TOrmSensor& s = curves[k];
        kinds[k] = r[0];
        for (int i = 1; i <= 5; ++i) s.coef[i] = BytesToSingleForNotepad(r + 1 + 4 * (i - 1));
        s.Resistance = NotepadResistance(r[21]);
        // Every code but 1 reads as 2.5 here, including the 15 written for other excitations.
        s.Excitation = (r[21] & 15) == 1 ? 5.0 : 2.5;
        if (kinds[k] == 1) {
            s.BaseDimensionIndex = r[22];
            s.BaseUnitIndex = r[23];
        } else {
            // Not trimmed yet: the third character is still to come from the channel record, and
            // trimming now could shift it.
            s.EngUnit += std::string(reinterpret_cast<const char*>(r + 22), 2);
        }
        s.Logarithmic = (block[CurveLogFlags] >> k & 1) != 0;
    }
    // Nothing below can fail: the format is changed in place.
    TOrmSensorFormat& decoded = *this;
    for (int c = 1; c <= 16; ++c) {
        const int k = static_cast<int>(field >> (3 * (c - 1)) & 7);
        const uint8_t* r = block + ChannelRecords + 15 * (c - 1);
        // Each channel starts as a copy of its shared curve, then gets its own name, offset and
        // unit byte.
        TOrmSensor s = curves[k];
        s.Name = GetText(r, 10);
        s.FileName = s.Name;
        s.coef[0] = BytesToSingleForNotepad(r + 10);
        if (kinds[k] == 1)
            s.AssignedUnitIndex = r[14];
        else
            s.EngUnit = Trim(s.EngUnit + static_cast<char>(r[14]));
        decoded.Channel[c] = std::move(s);
    }
    GetLoggerPart(decoded, block + LoggerPart1);
    return npOK;
}

// The blocks must be passed in their written order, since nothing in them tells their position.
// All leading bytes and then all parities are checked before any channel changes.
int TOrmSensorFormat::DecodeFrom3Notepads(const TNotepadBlock& block1, const TNotepadBlock& block2,
                                          const TNotepadBlock& block3) {
    const TNotepadBlock* blocks[3] = {&block1, &block2, &block3};
    for (const TNotepadBlock* b : blocks)
        if ((*b)[0] != 2) return npNoSensorInfo;
    for (const TNotepadBlock* b : blocks)
        if (CalcXORParity(b->data() + 1, 510) != (*b)[511]) return npBadChecksum;

    std::vector<uint8_t> image(ImageSize + 1, Blank);
    for (int n = 0; n < 3; ++n) std::memcpy(&image[510 * n + 1], &(*blocks[n])[1], 510);

    TOrmSensorFormat& decoded = *this;
    for (int c = 1; c <= FormatChannels; ++c) {
        TOrmSensor s;
        // The image does not hold these three settings, so decoded channels get fixed values.
        s.Range = "2.5V";
        s.SingularityThresholdFactor = 1e-16;
        s.order = 5;
        if (c <= 23) {
            const uint8_t* r = &image[1 + 63 * (c - 1)];
            for (int i = 0; i <= 5; ++i) s.coef[i] = BytesToDoubleForNotepad(r + 1 + 8 * i);
            s.Resistance = NotepadResistance(r[49]);
            const int low = r[49] & 15;
            // An unknown code gives 0 here, whereas the one-block decoder gives 2.5.
            s.Excitation = low == 0 ? 2.5 : low == 1 ? 5.0 : 0;
            if (r[0] == 1) {
                s.BaseDimensionIndex = r[50];
                s.BaseUnitIndex = r[51];
                s.AssignedUnitIndex = r[52];
            } else {
                s.EngUnit = GetText(r + 50, 3);
            }
            s.Name = GetText(r + 53, 10);
            s.Logarithmic = (image[LogFlags3 + (c - 1) / 8] >> ((c - 1) % 8) & 1) != 0;
        } else {
            const uint8_t* r = &image[Channel24 + 11 * (c - 24)];
            s.AssignedUnitIndex = r[0];
            s.Name = GetText(r + 1, 10);
        }
        decoded.Channel[c] = std::move(s);
    }
    GetLoggerPart(decoded, &image[LoggerPart3]);
    // Has to follow GetLoggerPart, which replaces the whole strobe sensor.
    decoded.Strobe.Range = "2.5V";
    decoded.Strobe.SingularityThresholdFactor = 1e-16;
    decoded.Strobe.order = 5;
    return npOK;
}
