/*
 * Decodes pairs of hex digits into the fixed work buffer through a lookup table built at compile
 * time. The length and pointer checks come first, so a refused call leaves the buffer and count
 * untouched.
 */
#include "hex_decode.h"

#include <array>

namespace tarnwick::firmware {

namespace {

constexpr std::array<uint8_t, 256> MakeDigitTable() {
    std::array<uint8_t, 256> table{};  // anything else decodes as 0
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 10);
    return table;
}

constexpr std::array<uint8_t, 256> kDigitValue = MakeDigitTable();

// Plain char may be signed; without the cast a byte above 0x7F could index below the table.
uint8_t Digit(char c) { return kDigitValue[static_cast<unsigned char>(c)]; }

}  // namespace

BootloadResult DecodeHex(const char *text, size_t count, uint8_t (&out)[kWorkBufferSize],
                         size_t *decoded) {
    if (count % 2 != 0 || count / 2 > kWorkBufferSize) return LengthError;
    if (text == nullptr && count != 0) return LengthError;
    const size_t bytes = count / 2;
    for (size_t i = 0; i < bytes; ++i) {
        // "3F" gives 3 << 4 | 15, which is 0x3F.
        out[i] = static_cast<uint8_t>(Digit(text[2 * i]) << 4 | Digit(text[2 * i + 1]));
    }
    *decoded = bytes;
    return Success;
}

}  // namespace tarnwick::firmware
