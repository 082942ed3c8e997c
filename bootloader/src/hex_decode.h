// Decoding of the hexadecimal text of .cyacd lines, shared by the header and
// row parsers.
#ifndef TARNWICK_BOOTLOADER_HEX_DECODE_H
#define TARNWICK_BOOTLOADER_HEX_DECODE_H

#include <cstddef>
#include <cstdint>

#include "tarnwick/cybtldr.h"

namespace tarnwick::bootloader {

// Every parse decodes into a work buffer of this size, never further.
inline constexpr size_t kWorkBufferSize = 768;

// Turns count characters into count / 2 bytes at the start of out; characters
// that are no hexadecimal digit count as 0. LengthError for an odd count or
// for more text than kWorkBufferSize bytes; then nothing is written.
BootloadResult DecodeHex(const char *text, size_t count, uint8_t (&out)[kWorkBufferSize],
                         size_t *decoded);

}  // namespace tarnwick::bootloader

#endif  // TARNWICK_BOOTLOADER_HEX_DECODE_H
