#pragma once
// The one exception type for text-to-value conversions that fail ("'x' is not a
// valid integer value", "Illegal character in hex string", date/time encoding).

#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};
