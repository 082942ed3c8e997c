#pragma once

#include <tarnwick/cybtldr.h>

#include <cstdint>

namespace tarnwick::bootloader {

inline constexpr uint8_t kArrayCount = 4;

struct RowRange {
  uint16_t first = 0;
  uint16_t last = 0;
  // A device that reports rows 0..0 is asked again each time.
  bool Empty() const { return first == 0 && last == 0; }
};

// RowRangeTable: the flash rows of each array as the device reported them in
// this bootload. Start clears it.
void ClearRowRanges();
RowRange GetRowRange(uint8_t arrayId);

// ArrayOutOfRange, the failure of asking the device for the array's rows
// (only the first time), RowOutOfRange, or Success.
BootloadResult CheckRowRange(uint8_t arrayId, uint16_t rowNum);

}  // namespace tarnwick::bootloader
