// CyBtldr_ParseHeader and CyBtldr_ParseRowData: decode one line of a .cyacd
// file. They keep no state and never touch a data file.
#include <cstring>

#include "hex_decode.h"

namespace {

using tarnwick::bootloader::DecodeHex;
using tarnwick::bootloader::kWorkBufferSize;

// Header: silicon ID (4 bytes, big-endian), revision, optional checksum type.
constexpr size_t kHeaderMinBytes = 5;
// Row after its colon: array ID, row number (2), data length (2), checksum.
constexpr size_t kRowFixedBytes = 6;
constexpr uint32_t kRowMinLength = 7;

template <typename T>
void Store(T *out, T value) {
  if (out != nullptr) *out = value;
}

}  // namespace

extern "C" CYBTLDR_API BootloadResult CyBtldr_ParseHeader(uint32_t bufSize, const char *buffer,
                                                          uint32_t *siliconId, uint8_t *siliconRev,
                                                          uint8_t *chksumType) {
  uint8_t work[kWorkBufferSize];
  size_t count = 0;
  if (const BootloadResult r = DecodeHex(buffer, bufSize, work, &count); r != Success) return r;
  if (count < kHeaderMinBytes) return LengthError;
  // Without the optional field the caller's value stays: the runner presets 0.
  if (count > kHeaderMinBytes) Store(chksumType, work[5]);
  Store(siliconId, static_cast<uint32_t>(work[0]) << 24 | static_cast<uint32_t>(work[1]) << 16 |
                       static_cast<uint32_t>(work[2]) << 8 | work[3]);
  Store(siliconRev, work[4]);
  return Success;
}

BootloadResult tarnwick::bootloader::ParseRow(uint32_t bufSize, const char *buffer,
                                              uint8_t *arrayId, uint16_t *rowNum, uint8_t *rowData,
                                              uint16_t *size, uint8_t *checksum, bool *allHex) {
  *allHex = false;
  if (bufSize < kRowMinLength || buffer == nullptr) return LengthError;
  if (buffer[0] != ':') return MissingRowMarker;
  uint8_t work[kWorkBufferSize];
  size_t count = 0;
  if (const BootloadResult r = DecodeHex(buffer + 1, bufSize - 1, work, &count, allHex);
      r != Success) {
    return r;
  }
  // Too short to hold the fixed fields: nothing meaningful to report.
  if (count < kRowFixedBytes) return DataError;
  const auto length = static_cast<uint16_t>(work[3] << 8 | work[4]);
  Store(arrayId, work[0]);
  Store(rowNum, static_cast<uint16_t>(work[1] << 8 | work[2]));
  Store(size, length);
  Store(checksum, work[count - 1]);
  if (static_cast<size_t>(length) + kRowFixedBytes != count) return DataError;
  // length <= kWorkBufferSize - 6 here, so a 768-byte rowData always holds it.
  if (length != 0 && rowData != nullptr) std::memcpy(rowData, work + 5, length);
  return Success;
}

extern "C" CYBTLDR_API BootloadResult CyBtldr_ParseRowData(uint32_t bufSize, const char *buffer,
                                                           uint8_t *arrayId, uint16_t *rowNum,
                                                           uint8_t *rowData, uint16_t *size,
                                                           uint8_t *checksum) {
  bool allHex = false;
  return tarnwick::bootloader::ParseRow(bufSize, buffer, arrayId, rowNum, rowData, size, checksum,
                                        &allHex);
}
