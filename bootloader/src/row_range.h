#pragma once

#include <tarnwick/cybtldr.h>

#include <atomic>
#include <cstdint>

#include "exchange.h"

namespace tarnwick::bootloader {

inline constexpr uint8_t kArrayCount = 4;

struct RowRange {
  uint16_t first = 0;
  uint16_t last = 0;
  // A device that reports rows 0..0 is asked again each time.
  bool Empty() const { return first == 0 && last == 0; }
};

// The flash rows of each array as the device reported them in one bootload;
// a session's Start clears its table. Each entry is one relaxed atomic word,
// as the rest of the state a session shares across threads.
class RowRangeTable {
 public:
  constexpr RowRangeTable() = default;
  RowRangeTable(const RowRangeTable &) = delete;
  RowRangeTable &operator=(const RowRangeTable &) = delete;

  void Clear();
  // arrayId below kArrayCount.
  RowRange Get(uint8_t arrayId) const;
  void Set(uint8_t arrayId, RowRange range);

 private:
  // first << 16 | last.
  std::atomic<uint32_t> entries_[kArrayCount] = {};
};

// ArrayOutOfRange, the failure of asking the device through link for the
// array's rows (only while table has none for it), RowOutOfRange, or Success.
BootloadResult CheckRowRange(RowRangeTable &table, const Link &link, uint8_t arrayId,
                             uint16_t rowNum);

}  // namespace tarnwick::bootloader
