#pragma once
// The feature flags every setup class derives from the recorder's firmware text: only the first
// character of single fields counts.

#include <cstddef>

constexpr std::size_t FIRMWARE_TEXT_SIZE = 256;

struct firmware_flags {
    bool f6 = false; // field 6 starts with '1'
    bool f4 = false; // field 4 starts with '1'
    int f7Level = 0; // 2, 3 or 4 when field 7 starts with that digit, else 0
    bool f7() const { return f7Level != 0; }
};

// Copies the whole 256-byte text into `copy` (zeros for a null text) and derives the flags from the
// copy.
firmware_flags TakeFirmwareText(const char* text, char (&copy)[FIRMWARE_TEXT_SIZE]);
