#pragma once
// Number texts as the program's files need them, byte for byte. "." is the
// decimal separator everywhere, in writing and reading, whatever the locale.

#include <cstdint>
#include <string>
#include <string_view>

// Round half to even ("banker's rounding"), the rounding of every Round() here.
int64_t RoundHalfEven(double value);
// round(value * 10^decimals) / 10^decimals with half to even.
double RoundTo(double value, int decimals);

// General format with `precision` significant digits (15 = the shortest exact text
// of most values): no trailing zeros, no decimal point for whole numbers,
// scientific ("1.5E-5", "1E20") below 0.0001 or from 10^precision on.
// NaN and infinities as "NAN", "INF", "-INF".
std::string FloatToStrGeneral(double value, int precision = 15);
inline std::string FloatToStr(double value) { return FloatToStrGeneral(value, 15); }

// Fixed-point: the value rounded to `precision` significant digits, written with
// exactly `digits` decimals (zeros added). When more than `precision` digits
// stand before the point the general scientific form is used instead
// ("1.23456789E12"). Example: FloatToStrFixed(3.14159, 10, 4) = "3.1416".
std::string FloatToStrFixed(double value, int precision, int digits);
// Appends FloatToStrFixed(value, precision, digits), right-aligned with blanks in
// at least `width` characters, without a text of its own: the cells of long files.
// Values whose significant digits reach the last decimal are written straight by
// std::to_chars (the same rounding as the fixed text); the rest go through
// FloatToStrFixed.
void AppendFloatToStrFixed(std::string& out, double value, int precision, int digits,
                           size_t width = 0);

// Scientific: mantissa with precision-1 decimals, "E", sign, at least `digits`
// exponent digits. FloatToStrExponent(1234.5, 4, 2) = "1.235E+03".
std::string FloatToStrExponent(double value, int precision, int digits);

// Strict conversions: leading/trailing blanks allowed, nothing else. The Try forms
// return false; the others throw EConvertError("'x' is not a valid ... value").
bool TryStrToFloat(std::string_view text, double& value);
double StrToFloat(std::string_view text);
double StrToFloatDef(std::string_view text, double def);
// The strict form that also takes one "," as the decimal separator when the text
// has no "." ("1,5"): files written where the locale's separator is a comma.
// Used by the readers of sensor, format and unit files; writing stays ".".
bool TryStrToFloatEitherSeparator(std::string_view text, double& value);
// Decimal integers; also "$1F" and "0x1F" hexadecimal, like the ini readers accept.
bool TryStrToInt(std::string_view text, int& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
int StrToInt(std::string_view text);
int StrToIntDef(std::string_view text, int def);

std::string IntToStr(int64_t value);
// Appends IntToStr(value), right-aligned with blanks in at least `width` characters.
void AppendIntToStr(std::string& out, int64_t value, size_t width = 0);
// Zero-padded on the left to at least `width` characters.
std::string IntToStrPadded(int64_t value, int width);
