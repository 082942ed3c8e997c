/*
 * Computes the bytes of a row from the options, array ID, row number and line index alone, so a
 * row can be rebuilt at will and nothing is stored between calls. FillPlainRow writes the pattern
 * and, on the first line of a versioned image, the descriptor; FillRowData adds the application
 * checksum there, for which ImageAppChecksum goes through the whole image once more. CyacdRows
 * collects the finished rows. ValidateOptions has to come first, since the descriptor is copied
 * without a check for room.
 */
#include "row_source.h"

#include <algorithm>
#include <stdexcept>

#include <tarnwick/device/application_checksum.h>

namespace tarnwick::tools {

uint8_t RowChecksum(uint8_t arrayId, uint16_t rowNum, const std::vector<uint8_t> &data) {
  const auto size = static_cast<uint16_t>(data.size());
  unsigned sum = arrayId + (rowNum >> 8) + (rowNum & 0xFF) + (size >> 8) + (size & 0xFF);
  for (uint8_t b : data) sum += b;
  // A sum of 0x108 gives 0xF8; a low byte of zero gives 0x100, which the cast turns into 0.
  return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

namespace detail {

namespace {

// splitmix64: tiny, well mixed and identical everywhere, unlike the
// standard library's distributions.
uint64_t SplitMix(uint64_t &state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

void FillRandom(uint64_t seed, uint8_t arrayId, uint16_t rowNum, std::vector<uint8_t> &data) {
  // Seeded per row, so a row's bytes do not depend on the rows before it.
  uint64_t state =
      seed ^ (static_cast<uint64_t>(arrayId) << 40) ^ (static_cast<uint64_t>(rowNum) << 20);
  // The first word is discarded; without this call the same seed would give different images.
  SplitMix(state);
  size_t i = 0;
  while (i < data.size()) {
    uint64_t word = SplitMix(state);
    // Takes the low byte first, whatever the machine's byte order, and drops the rest of the last
    // word: 12 bytes use one word and half of the next.
    for (int b = 0; b < 8 && i < data.size(); ++b, word >>= 8) {
      data[i++] = static_cast<uint8_t>(word);
    }
  }
}

}  // namespace

void ValidateOptions(const CyacdOptions &options) {
  for (const FlashArray &array : options.arrays) {
    // Widened to 64 bits so that a huge count cannot wrap. The sum is one past the last row:
    // 0xFF00 plus 0x100 passes, plus 0x101 does not.
    if (array.firstRow + static_cast<uint64_t>(array.rowCount) > 0x10000) {
      throw std::invalid_argument("rows of array " + std::to_string(array.id) +
                                  " run past row 0xFFFF");
    }
  }
  if (options.appVersion && options.rowSize < kAppHeaderSize) {
    throw std::invalid_argument("rows of fewer than " + std::to_string(kAppHeaderSize) +
                                " bytes cannot hold the version and the checksum");
  }
}

namespace {

// The row without the application checksum, whose bytes stay zero.
void FillPlainRow(const CyacdOptions &options, uint8_t arrayId, uint16_t rowNum, uint32_t lineIndex,
                  std::vector<uint8_t> &data) {
  data.resize(options.rowSize);
  switch (options.pattern) {
    case DataPattern::Random:
      FillRandom(options.seed, arrayId, rowNum, data);
      break;
    case DataPattern::Counting:
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(rowNum + i);
      break;
    case DataPattern::Fill:
      std::fill(data.begin(), data.end(), options.fillByte);
      break;
  }
  // Goes by position in the file, not by row number, and overwrites the pattern.
  if (options.appVersion && lineIndex == 0) {
    const auto descriptor = AppDeviceDescriptor(options.appProductId, *options.appVersion);
    std::copy(descriptor.begin(), descriptor.end(), data.begin());
    std::fill_n(data.begin() + kAppChecksumOffset, kAppChecksumSize, uint8_t{0});
  }
}

uint32_t ImageAppChecksum(const CyacdOptions &options) {
  uint32_t sum = 0;
  std::vector<uint8_t> data;
  ForEachRow(options, [&](uint8_t arrayId, uint16_t rowNum, uint32_t lineIndex) {
    FillPlainRow(options, arrayId, rowNum, lineIndex, data);
    sum += AppChecksumOfRow(arrayId, rowNum, data, lineIndex == 0);
  });
  return sum;
}

}  // namespace

void FillRowData(const CyacdOptions &options, uint8_t arrayId, uint16_t rowNum, uint32_t lineIndex,
                 std::vector<uint8_t> &data) {
  FillPlainRow(options, arrayId, rowNum, lineIndex, data);
  // Costs a pass over the whole image, but for one row only.
  if (options.appVersion && lineIndex == 0) StoreAppChecksum(data, ImageAppChecksum(options));
}

}  // namespace detail

std::vector<ImageRow> CyacdRows(const CyacdOptions &options) {
  detail::ValidateOptions(options);
  std::vector<ImageRow> rows;
  detail::ForEachRow(options, [&](uint8_t arrayId, uint16_t rowNum, uint32_t lineIndex) {
    ImageRow row{arrayId, rowNum, {}};
    detail::FillRowData(options, arrayId, rowNum, lineIndex, row.data);
    rows.push_back(std::move(row));
  });
  return rows;
}

}  // namespace tarnwick::tools
