/*
 * Converts between numbers and text with fixed rules for rounding, signs and exponents. General
 * and fixed output share one path: ToDecimal rounds to significant digits plus an exponent, and
 * the callers then place the point and the zeros. AppendFloatToStrFixed bypasses that path where
 * std::to_chars gives the same text. On the reading side the Try functions do the work and leave
 * the output argument untouched on failure, while the throwing and defaulting forms wrap them.
 * TryStrToInt narrows the result of TryStrToInt64.
 */
#include "util/NumberText.h"

#include "util/ConvertError.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

int64_t RoundHalfEven(double value) {
    // nearbyint uses the current rounding mode, which is round-to-nearest-even
    // unless someone changed it; do it by hand so nothing can change it.
    double floorValue = std::floor(value);
    double diff = value - floorValue;
    double result;
    // Since floor goes toward minus infinity, the difference is never negative for finite values.
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3, which is
    // odd, so it gives -2.
    if (diff > 0.5)
        result = floorValue + 1.0;
    else if (diff < 0.5)
        result = floorValue;
    else
        result = std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
    // Casting a double outside the int64_t range is undefined, so results are clamped first. The
    // test is negated so that NaN fails it too and gives the minimum.
    if (!(result >= -9.2233720368547758e18 && result < 9.2233720368547758e18))
        return result < 0 || std::isnan(result) ? std::numeric_limits<int64_t>::min()
                                                : std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(result);
}

double RoundTo(double value, int decimals) {
    double scale = std::pow(10.0, decimals);
    double scaled = value * scale;
    // Values too large to pass through int64_t come back unchanged, as do NaN and infinities.
    // Otherwise RoundTo(0.125, 2) scales to 12.5, rounds to 12 and returns 0.12.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18) return value;
    return static_cast<double>(RoundHalfEven(scaled)) / scale;
}

namespace {

// Decimal digits of |value| rounded to `precision` significant digits: digits
// without trailing zeros (at least one) and the decimal exponent of the first
// digit (value = d.ddd x 10^exponent).
struct Decimal {
    std::string Digits;
    int Exponent = 0;
    bool Negative = false;
    bool Zero = false;
};

// Lets the C library do the rounding, so a carry is already in the exponent: 9.996 at precision 3
// prints as "1.00e+01" and gives digits "1" with exponent 1. Precision is held to 1 to 17. Only
// finite values may be passed, because the parsing relies on an "e" in the text.
Decimal ToDecimal(double value, int precision) {
    Decimal d;
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    // Negative zero is written without a sign.
    d.Negative = std::signbit(value) && value != 0.0;
    if (value == 0.0) {
        d.Zero = true;
        d.Digits = "0";
        return d;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    // buf = "d.ddddde+XX"
    const char* e = std::strchr(buf, 'e');
    d.Exponent = std::atoi(e + 1);
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') d.Digits += *p;
    while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
    return d;
}

std::string SpecialText(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

std::string GeneralFromDecimal(const Decimal& d, int precision) {
    std::string out;
    if (d.Zero) return "0";
    if (d.Negative) out += '-';
    // The exponent alone selects the form: 0.00015 has exponent -4 and stays plain, 0.000015 has
    // -5 and becomes "1.5E-5".
    if (d.Exponent >= precision || d.Exponent < -4) {
        out += d.Digits[0];
        if (d.Digits.size() > 1) {
            out += '.';
            out.append(d.Digits, 1, std::string::npos);
        }
        out += 'E';
        out += std::to_string(d.Exponent);
        return out;
    }
    if (d.Exponent < 0) {
        out += "0.";
        // The first digit stands at decimal place -Exponent, so one zero fewer goes before it:
        // exponent -4 puts three zeros in "0.00015".
        out.append(static_cast<size_t>(-d.Exponent - 1), '0');
        out += d.Digits;
        return out;
    }
    // Digits lost their trailing zeros, so whole numbers get them back: "12" with exponent 3 needs
    // four digits and becomes "1200". With "125" and exponent 1, the point goes after two digits:
    // "12.5".
    size_t intDigits = static_cast<size_t>(d.Exponent) + 1;
    if (d.Digits.size() <= intDigits) {
        out += d.Digits;
        out.append(intDigits - d.Digits.size(), '0');
    } else {
        out.append(d.Digits, 0, intDigits);
        out += '.';
        out.append(d.Digits, intDigits, std::string::npos);
    }
    return out;
}

}  // namespace

std::string FloatToStrGeneral(double value, int precision) {
    if (!std::isfinite(value)) return SpecialText(value);
    return GeneralFromDecimal(ToDecimal(value, precision), precision);
}

std::string FloatToStrFixed(double value, int precision, int digits) {
    if (!std::isfinite(value)) return SpecialText(value);
    if (digits < 0) digits = 0;
    if (digits > 18) digits = 18;
    Decimal d = ToDecimal(value, precision);
    if (d.Zero) {
        std::string out = "0";
        if (digits > 0) {
            out += '.';
            out.append(static_cast<size_t>(digits), '0');
        }
        return out;
    }
    // The number of decimals is ignored in this form: 1.5e12 at precision 10 gives "1.5E12".
    if (d.Exponent >= precision) return GeneralFromDecimal(d, precision);
    // The significant digits may reach further right than `digits` decimals:
    // round again at the decimal position (from the exact value, half to even on
    // exact ties, as the C library does).
    int lastDecimal = static_cast<int>(d.Digits.size()) - 1 - d.Exponent;  // decimals used
    if (lastDecimal > digits) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.*f", digits, std::fabs(value));
        // Re-derive digits from the fixed text to keep both roundings consistent.
        std::string text = buf;
        // A value such as 0.00004 with 4 decimals becomes zero: no minus sign.
        bool allZero = text.find_first_not_of("0.") == std::string::npos;
        return (d.Negative && !allZero ? "-" : "") + text;
    }
    std::string out;
    if (d.Negative) out += '-';
    if (d.Exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-d.Exponent - 1), '0');
        out += d.Digits;
        // With 4 decimals, 0.05 has digits "5" and exponent -2: one leading zero and one digit are
        // used, so two zeros follow, giving "0.0500".
        int used = -d.Exponent - 1 + static_cast<int>(d.Digits.size());
        out.append(static_cast<size_t>(digits - used), '0');
        return out;
    }
    size_t intDigits = static_cast<size_t>(d.Exponent) + 1;
    if (d.Digits.size() <= intDigits) {
        out += d.Digits;
        out.append(intDigits - d.Digits.size(), '0');
        if (digits > 0) {
            out += '.';
            out.append(static_cast<size_t>(digits), '0');
        }
        return out;
    }
    out.append(d.Digits, 0, intDigits);
    out += '.';
    out.append(d.Digits, intDigits, std::string::npos);
    // For 12.5 with 3 decimals, one digit already follows the point, so two zeros are added:
    // "12.500".
    out.append(static_cast<size_t>(digits) - (d.Digits.size() - intDigits), '0');
    return out;
}

namespace {

// 10^n for 0 <= n <= 22, exact in a double.
double PowerOfTen(int n) {
    // The caller passes at most 17, so every product is exact and the limit it compares against is
    // too.
    double p = 1.0;
    for (int i = 0; i < n; ++i) p *= 10.0;
    return p;
}

// The width is a minimum; longer text is appended whole, never cut.
void AppendPadded(std::string& out, const char* text, size_t length, size_t width) {
    if (length < width) out.append(width - length, ' ');
    out.append(text, length);
}

}  // namespace

void AppendFloatToStrFixed(std::string& out, double value, int precision, int digits,
                           size_t width) {
    // Below 10^(precision - digits) the significant digits reach the last decimal
    // (or past it), so the fixed text is the value rounded to `digits` decimals,
    // which is what to_chars gives; no minus sign when that rounds to zero. A
    // value that rounds up to 10^(precision - digits) is written the same by both.
    if (precision >= 1 && precision <= 17 && digits >= 0 && digits <= 18 &&
        precision - digits >= 0 && std::isfinite(value) &&
        std::fabs(value) < PowerOfTen(precision - digits)) {
        // The limits above allow at most 18 digits before the point and 18 after, which fits with
        // room to spare. Writing starts one character in, leaving a place for the minus sign.
        char buf[64];
        char* p = buf + 1;
        auto [end, ec] =
            std::to_chars(p, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, digits);
        if (ec == std::errc()) {
            bool zero = true;
            for (const char* q = p; q < end && zero; ++q) zero = *q == '0' || *q == '.';
            if (value < 0 && !zero) *--p = '-';
            AppendPadded(out, p, size_t(end - p), width);
            return;
        }
    }
    // Reached by non-finite values, by values with too few significant digits to reach the last
    // decimal, and by arguments outside the limits above.
    const std::string text = FloatToStrFixed(value, precision, digits);
    AppendPadded(out, text.data(), text.size(), width);
}

void AppendIntToStr(std::string& out, int64_t value, size_t width) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;  // 24 characters hold every 64-bit integer
    AppendPadded(out, buf, size_t(end - buf), width);
}

std::string FloatToStrExponent(double value, int precision, int digits) {
    if (!std::isfinite(value)) return SpecialText(value);
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*E", precision - 1, value);
    std::string text = buf;
    size_t e = text.find('E');
    std::string mantissa = text.substr(0, e);
    // The C library writes at least two exponent digits. Reading the exponent as a number drops
    // that padding, so `digits` alone decides: 1234.5 with precision 5 gives "1.2345E+3" for 1 and
    // "1.2345E+003" for 3.
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string expDigits = std::to_string(std::abs(exponent));
    if (static_cast<int>(expDigits.size()) < digits)
        expDigits.insert(0, static_cast<size_t>(digits) - expDigits.size(), '0');
    return mantissa + "E" + (exponent < 0 ? "-" : "+") + expDigits;
}

namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

bool TryStrToFloat(std::string_view text, double& value) {
    std::string_view s = TrimBlanks(text);
    if (s.empty()) return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars takes no leading plus, so it is skipped here; a second sign after it, as in
    // "+-5", must then be refused explicitly.
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-' || *first == '+') return false;
    }
    // from_chars accepts "inf"/"nan" and hex floats only when asked; forbid the
    // named values so that "NAN" in a file is not a number.
    for (const char* p = first; p < last; ++p) {
        char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return false;
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // The whole text must be consumed: "1.5e" and "1-2" pass the character check but stop early
    // and fail here.
    if (ptr != last) return false;
    if (ec == std::errc::result_out_of_range) {
        // Too small is zero; too large is an error, like the conversions it mirrors.
        std::string copy(first, last);
        // from_chars reports both extremes with the same error and leaves v unset, so strtod tells
        // them apart: "1e400" becomes infinite and fails, "1e-400" becomes 0.
        double big = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(big)) return false;
        v = big;
    } else if (ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}

bool TryStrToFloatEitherSeparator(std::string_view text, double& value) {
    // Commas are never taken as digit grouping: "1,234.5" and "1,234,567" both fail, while "1,234"
    // is 1.234.
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return TryStrToFloat(text, value);
    if (text.find(',', comma + 1) != std::string_view::npos ||
        text.find('.') != std::string_view::npos)
        return false;
    std::string dotted(text);
    dotted[comma] = '.';
    // "1," is no number in either form.
    if (comma + 1 >= text.size() || !(text[comma + 1] >= '0' && text[comma + 1] <= '9'))
        return false;
    return TryStrToFloat(dotted, value);
}

double StrToFloat(std::string_view text) {
    double v;
    if (!TryStrToFloat(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(std::string_view text, double def) {
    double v;
    return TryStrToFloat(text, v) ? v : def;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
    std::string_view s = TrimBlanks(text);
    if (s.empty()) return false;
    bool negative = false;
    // The sign comes before the base prefix, so "-$1F" is -31. A second sign fails, because
    // from_chars accepts none for an unsigned type.
    if (s.front() == '-' || s.front() == '+') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return false;
    // Parsed unsigned because the magnitude of the lowest int64_t, 2^63, does not fit in the
    // signed type.
    uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || ptr != s.data() + s.size()) return false;
    if (negative) {
        if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1)
            return false;
        // Negating in unsigned arithmetic is well defined even for 2^63, which becomes the lowest
        // int64_t.
        value = static_cast<int64_t>(0 - magnitude);
    } else {
        if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        value = static_cast<int64_t>(magnitude);
    }
    return true;
}

bool TryStrToInt(std::string_view text, int& value) {
    int64_t v;
    if (!TryStrToInt64(text, v)) return false;
    // Hexadecimal texts of 8 digits are 32-bit patterns ("$FFFFFFFF" = -1).
    std::string_view s = TrimBlanks(text);
    bool hex = s.find('$') != std::string_view::npos || s.find('x') != std::string_view::npos ||
               s.find('X') != std::string_view::npos;
    // Only hexadecimal wraps: "$80000000" becomes -2147483648, while decimal "4294967295" fails
    // the range check below.
    if (hex && v > std::numeric_limits<int32_t>::max() && v <= 0xFFFFFFFFLL)
        v = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(std::string_view text) {
    int v;
    if (!TryStrToInt(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}

int StrToIntDef(std::string_view text, int def) {
    int v;
    return TryStrToInt(text, v) ? v : def;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string IntToStrPadded(int64_t value, int width) {
    // Negation is done unsigned so that the lowest int64_t does not overflow.
    uint64_t magnitude = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value)
                                   : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    if (value < 0) out += '-';
    // The minus sign counts toward the width and stands before the zeros: -5 at width 4 gives
    // "-005".
    int pad = width - static_cast<int>(digits.size()) - (value < 0 ? 1 : 0);
    if (pad > 0) out.append(static_cast<size_t>(pad), '0');
    return out + digits;
}
