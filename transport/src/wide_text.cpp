/*
 * Turns wide error text into UTF-8 one code point at a time, whether wchar_t holds UTF-16 units or
 * whole code points; null gives a fixed text.
 */
#include "wide_text.h"

#include <cstdint>

namespace tarnwick {
namespace {

void AppendUtf8(std::string &out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string WideToUtf8(const wchar_t *text) {
  if (text == nullptr) return "unknown error";
  std::string out;
  for (const wchar_t *p = text; *p != 0; ++p) {
    uint32_t c = static_cast<uint32_t>(*p);
    // wchar_t is UTF-16 on Windows: join surrogate pairs.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // ++p skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
      ++p;
    }
    // Values past Unicode's end become U+FFFD, so AppendUtf8's four-byte form suffices.
    AppendUtf8(out, c > 0x10FFFF ? 0xFFFD : c);
  }
  return out;
}

}  // namespace tarnwick
