#include "hex_decode.h"

#include <array>
#include <bit>
#include <cstring>

namespace tarnwick::bootloader {

namespace {

constexpr std::array<uint8_t, 256> MakeDigitTable() {
  std::array<uint8_t, 256> table{};  // anything else decodes as 0
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 10);
  return table;
}

constexpr std::array<uint8_t, 256> kDigitValue = MakeDigitTable();

constexpr std::array<bool, 256> MakeHexTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return table;
}

constexpr std::array<bool, 256> kIsHex = MakeHexTable();

uint8_t Digit(char c) { return kDigitValue[static_cast<unsigned char>(c)]; }

// The same byte in each of the eight lanes of a word.
constexpr uint64_t Lanes(uint8_t byte) { return 0x0101010101010101ull * byte; }

// Eight characters in one word, text[0] in the lowest lane, on any byte order.
uint64_t LoadEight(const char *text) {
  uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, text, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(text[i]);
  }
  return word;
}

// The four low bytes of a word to out, the lowest first, on any byte order.
void StoreFour(uint64_t word, uint8_t *out) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto low = static_cast<uint32_t>(word);
    std::memcpy(out, &low, sizeof low);
  } else {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(word >> (8 * i));
  }
}

// The high bit of each lane whose character c (below 0x80, high bit clear in
// low7) lies within lo..hi: c + 0x80 - lo reaches the high bit from lo on,
// c + 0x7F - hi from hi + 1 on; neither carries into the next lane.
uint64_t InRange(uint64_t low7, uint64_t ascii, uint8_t lo, uint8_t hi) {
  return (low7 + Lanes(static_cast<uint8_t>(0x80 - lo))) &
         ~(low7 + Lanes(static_cast<uint8_t>(0x7F - hi))) & ascii;
}

// Four bytes from eight characters, the per-character table's values computed
// for all eight lanes at once: a row line decodes about twice as fast as one
// character at a time, and the reader spends most of its time here. Returns
// the lanes whose character is no hexadecimal digit (a bit each).
uint64_t DecodeEight(const char *text, uint8_t *out) {
  const uint64_t word = LoadEight(text);
  const uint64_t ascii = ~word & Lanes(0x80);
  const uint64_t low7 = word & Lanes(0x7F);
  const uint64_t digit = InRange(low7, ascii, '0', '9') >> 7;
  // OR 0x20 folds 'A'..'F' onto 'a'..'f' and nothing else onto them.
  const uint64_t letter = InRange(low7 | Lanes(0x20), ascii, 'a', 'f') >> 7;
  // '0'..'9' carry their value in the low nibble, 'a'..'f' and 'A'..'F' it minus 9.
  const uint64_t value = ((word & Lanes(0x0F)) + letter * 9) & ((digit | letter) * 0xFF);
  // Even lanes hold high digits: joined with the odd lane above, each byte
  // lands in the low half of a 16-bit lane; then the four are gathered.
  constexpr uint64_t kEvenLanes = 0x00FF00FF00FF00FFull;
  const uint64_t pairs = ((value & kEvenLanes) << 4) | ((value >> 8) & kEvenLanes);
  const uint64_t packed = (pairs | (pairs >> 8)) & 0x0000FFFF0000FFFFull;
  StoreFour(packed | (packed >> 16), out);
  return ~(digit | letter) & Lanes(1);
}

}  // namespace

BootloadResult DecodeHex(const char *text, size_t count, uint8_t (&out)[kWorkBufferSize],
                         size_t *decoded, bool *allHex) {
  *allHex = false;
  if (count % 2 != 0 || count / 2 > kWorkBufferSize) return LengthError;
  if (text == nullptr && count != 0) return LengthError;
  const size_t bytes = count / 2;
  size_t i = 0;
  uint64_t notHex = 0;
  for (; i + 4 <= bytes; i += 4) notHex |= DecodeEight(text + 2 * i, out + i);
  bool tailHex = true;
  for (; i < bytes; ++i) {
    out[i] = static_cast<uint8_t>(Digit(text[2 * i]) << 4 | Digit(text[2 * i + 1]));
    tailHex = tailHex && kIsHex[static_cast<unsigned char>(text[2 * i])] &&
              kIsHex[static_cast<unsigned char>(text[2 * i + 1])];
  }
  *decoded = bytes;
  *allHex = notHex == 0 && tailHex;
  return Success;
}

BootloadResult DecodeHex(const char *text, size_t count, uint8_t (&out)[kWorkBufferSize],
                         size_t *decoded) {
  bool allHex = false;
  return DecodeHex(text, count, out, decoded, &allHex);
}

}  // namespace tarnwick::bootloader
