#include "row_range.h"

#include <atomic>

#include "exchange.h"

namespace tarnwick::bootloader {

namespace {

// Each entry packs first << 16 | last, so that it stays one atomic word.
std::atomic<uint32_t> rowRangeTable[kArrayCount];

void SetRowRange(uint8_t arrayId, RowRange range) {
  rowRangeTable[arrayId].store((static_cast<uint32_t>(range.first) << 16) | range.last,
                               std::memory_order_relaxed);
}

BootloadResult AskRowRange(uint8_t arrayId, RowRange *range) {
  return ExchangeChecked(BuildCommand(CyBtldr_CreateGetFlashSizeCmd, arrayId),
                         CyBtldr_ParseGetFlashSizeCmdResult, &range->first, &range->last);
}

}  // namespace

void ClearRowRanges() {
  for (auto &entry : rowRangeTable) entry.store(0, std::memory_order_relaxed);
}

RowRange GetRowRange(uint8_t arrayId) {
  const uint32_t packed = rowRangeTable[arrayId].load(std::memory_order_relaxed);
  return {static_cast<uint16_t>(packed >> 16), static_cast<uint16_t>(packed & 0xFFFF)};
}

BootloadResult CheckRowRange(uint8_t arrayId, uint16_t rowNum) {
  if (arrayId >= kArrayCount) return ArrayOutOfRange;
  RowRange range = GetRowRange(arrayId);
  if (range.Empty()) {
    if (BootloadResult result = AskRowRange(arrayId, &range)) return result;
    SetRowRange(arrayId, range);
  }
  if (rowNum < range.first || rowNum > range.last) return RowOutOfRange;
  return Success;
}

}  // namespace tarnwick::bootloader
