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
// The same, and *allHex says whether every character decoded was a
// hexadecimal digit: the strict check's test in the decoder's own pass.
BootloadResult DecodeHex(const char *text, size_t count, uint8_t (&out)[kWorkBufferSize],
                         size_t *decoded, bool *allHex);

// CyBtldr_ParseRowData, with *allHex as above; false as well when the line
// is not decoded.
BootloadResult ParseRow(uint32_t bufSize, const char *buffer, uint8_t *arrayId, uint16_t *rowNum,
                        uint8_t *rowData, uint16_t *size, uint8_t *checksum, bool *allHex);

}  // namespace tarnwick::bootloader

#endif  // TARNWICK_BOOTLOADER_HEX_DECODE_H
