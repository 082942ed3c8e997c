/*
 * Checks a row against its array's flash range, asking the device for that range only while the
 * table has none.
 */
#include "row_range.h"

#include "builders.h"

namespace tarnwick::bootloader {

namespace {

BootloadResult AskRowRange(const Link &link, uint8_t arrayId, RowRange *range) {
  return ExchangeChecked(link.transport,
                         BuildCommand(CreateGetFlashSizeCmd, link.checksumType, arrayId),
                         CyBtldr_ParseGetFlashSizeCmdResult, &range->first, &range->last);
}

}  // namespace

void RowRangeTable::Clear() {
  for (auto &entry : entries_) entry.store(0, std::memory_order_relaxed);
}

RowRange RowRangeTable::Get(uint8_t arrayId) const {
  const uint32_t packed = entries_[arrayId].load(std::memory_order_relaxed);
  return {static_cast<uint16_t>(packed >> 16), static_cast<uint16_t>(packed & 0xFFFF)};
}

void RowRangeTable::Set(uint8_t arrayId, RowRange range) {
  // Both ends share one word, so a reader on another thread cannot see a first row from one range
  // and a last row from another. Rows 0..511 are stored as 0x000001FF.
  entries_[arrayId].store((static_cast<uint32_t>(range.first) << 16) | range.last,
                          std::memory_order_relaxed);
}

BootloadResult CheckRowRange(RowRangeTable &table, const Link &link, uint8_t arrayId,
                             uint16_t rowNum) {
  // Must come first, as Get and Set index the table with arrayId unchecked.
  if (arrayId >= kArrayCount) return ArrayOutOfRange;
  RowRange range = table.Get(arrayId);
  if (range.Empty()) {
    // A failed request returns before Set, so the next check asks again.
    if (BootloadResult result = AskRowRange(link, arrayId, &range)) return result;
    table.Set(arrayId, range);
  }
  if (rowNum < range.first || rowNum > range.last) return RowOutOfRange;
  return Success;
}

}  // namespace tarnwick::bootloader
