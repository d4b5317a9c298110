// Plant variable values as the simulator writes and prints them: a 1-byte
// variable is a whole number 0..255 (flags and codes), an 8-byte variable a
// decimal number (IEEE double), a larger one a text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plantsim {

// The bytes to put for TEXT; false with the reason when it does not fit.
bool EncodeValue(uint32_t size, const std::string& text, std::vector<uint8_t>& bytes, std::string& why);

std::string DecodeValue(uint32_t size, const uint8_t* bytes);

std::vector<uint8_t> EncodeNumber(double value);

// A finite decimal number in the "C" form ("12.5", "-3", "1e2"), nothing
// else: no "nan", no "inf".
bool ParseNumber(const std::string& text, double& value);

}  // namespace plantsim
