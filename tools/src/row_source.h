// The bytes of each row of an image, shared by the row list and the text
// writer so that both always describe the same image.
#ifndef TARNWICK_TOOLS_ROW_SOURCE_H
#define TARNWICK_TOOLS_ROW_SOURCE_H

#include <cstdint>
#include <vector>

#include "tarnwick/tools/cyacd_writer.h"

namespace tarnwick::tools::detail {

// Throws std::invalid_argument when the options describe no possible image.
void ValidateOptions(const CyacdOptions &options);

// Fills data (resized to rowSize) with the row's contents; lineIndex is the
// row's position among all row lines, 0 for the first.
void FillRowData(const CyacdOptions &options, uint8_t arrayId, uint16_t rowNum, uint32_t lineIndex,
                 std::vector<uint8_t> &data);

// Calls visit(arrayId, rowNum, lineIndex) for each row in file order.
template <typename Visit>
void ForEachRow(const CyacdOptions &options, Visit &&visit) {
  uint32_t lineIndex = 0;
  for (const FlashArray &array : options.arrays) {
    for (uint32_t i = 0; i < array.rowCount; ++i) {
      visit(array.id, static_cast<uint16_t>(array.firstRow + i), lineIndex++);
    }
  }
}

}  // namespace tarnwick::tools::detail

#endif  // TARNWICK_TOOLS_ROW_SOURCE_H
