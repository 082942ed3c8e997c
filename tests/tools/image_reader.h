// Reads a .cyacd file back through the firmware reader, for comparing what
// the writer meant with what the reader sees.
#ifndef TARNWICK_TESTS_IMAGE_READER_H
#define TARNWICK_TESTS_IMAGE_READER_H

#include <string>
#include <vector>

#include "tarnwick/cybtldr.h"
#include "tarnwick/tools/cyacd_writer.h"

namespace tarnwick::testing {

inline constexpr uint8_t kChecksumTypeUnset = 0xA5;

struct ReadBack {
  BootloadResult headerResult = FileError;
  uint32_t siliconId = 0;
  uint8_t siliconRev = 0;
  uint8_t checksumType = kChecksumTypeUnset;
  std::vector<tools::ImageRow> rows;       // rows that parsed
  std::vector<uint8_t> checksums;          // their checksum bytes
  std::vector<BootloadResult> rowResults;  // one per row line
  BootloadResult end = Success;            // the first ReadLine that was no line
};

inline ReadBack ReadImage(const std::string &path) {
  ReadBack image;
  if (CyBtldr_OpenDataFile(path.c_str()) != Success) return image;
  char line[768];
  uint32_t size = 0;
  if ((image.end = CyBtldr_ReadLine(&size, line)) == Success) {
    image.headerResult =
        CyBtldr_ParseHeader(size, line, &image.siliconId, &image.siliconRev, &image.checksumType);
    while ((image.end = CyBtldr_ReadLine(&size, line)) == Success) {
      tools::ImageRow row;
      uint8_t data[768];
      uint16_t length = 0;
      uint8_t checksum = 0;
      const BootloadResult r =
          CyBtldr_ParseRowData(size, line, &row.arrayId, &row.rowNum, data, &length, &checksum);
      image.rowResults.push_back(r);
      if (r != Success) continue;
      row.data.assign(data, data + length);
      image.rows.push_back(std::move(row));
      image.checksums.push_back(checksum);
    }
  }
  CyBtldr_CloseDataFile();
  return image;
}

}  // namespace tarnwick::testing

#endif  // TARNWICK_TESTS_IMAGE_READER_H
