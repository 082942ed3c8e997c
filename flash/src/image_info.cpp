#include <tarnwick/flash/image_info.h>

#include <algorithm>
#include <array>
#include <ostream>

#include <nlohmann/json.hpp>

#include <tarnwick/cybtldr.h>
#include <tarnwick/updater/firmware_check.h>

#include "text_format.h"

namespace tarnwick::flash {
namespace {

constexpr uint32_t kLineBufferSize = 768;  // what the reader and the parsers expect

const char *ChecksumTypeName(uint8_t type) { return type == 0 ? "sum" : "CRC-16"; }

void AddRow(ImageInfo &info, uint8_t arrayId, uint16_t row, uint16_t size) {
  auto array = std::find_if(info.arrays.begin(), info.arrays.end(),
                            [&](const ArrayInfo &a) { return a.id == arrayId; });
  if (array == info.arrays.end()) {
    info.arrays.push_back({arrayId, row, row, size, 0});
    array = info.arrays.end() - 1;
  }
  array->firstRow = std::min(array->firstRow, row);
  array->lastRow = std::max(array->lastRow, row);
  ++array->rows;
  ++info.rowCount;
}

void ReadRows(const std::string &path, ImageInfo &info) {
  if (CyBtldr_OpenDataFile(path.c_str()) != Success) return;
  std::array<char, kLineBufferSize> line{};
  std::array<uint8_t, kLineBufferSize> data{};
  uint32_t size = 0;
  if (CyBtldr_ReadLine(&size, line.data()) == Success &&
      CyBtldr_ParseHeader(size, line.data(), &info.siliconId, &info.siliconRevision,
                          &info.checksumType) == Success) {
    info.headerRead = true;
    while (CyBtldr_ReadLine(&size, line.data()) == Success) {
      uint8_t arrayId = 0;
      uint16_t row = 0;
      uint16_t rowSize = 0;
      uint8_t checksum = 0;
      if (CyBtldr_ParseRowData(size, line.data(), &arrayId, &row, data.data(), &rowSize,
                               &checksum) != Success) {
        break;
      }
      AddRow(info, arrayId, row, rowSize);
    }
  }
  CyBtldr_CloseDataFile();
}

}  // namespace

ImageInfo ReadImageInfo(const std::string &path) {
  ImageInfo info;
  try {
    CheckFirmwareFile(path);
  } catch (const FirmwareFileError &error) {
    info.problem = error.what();
  }
  ReadRows(path, info);
  return info;
}

void PrintImageInfo(std::ostream &out, const std::string &path, const ImageInfo &info) {
  out << "File: " << path << '\n';
  if (info.headerRead) {
    out << "Silicon ID: " << Hex(info.siliconId, 8) << '\n'
        << "Silicon revision: " << Hex(info.siliconRevision, 2) << '\n'
        << "Checksum type: " << ChecksumTypeName(info.checksumType) << '\n';
    for (const ArrayInfo &a : info.arrays) {
      out << "Array " << Hex(a.id, 2) << ": rows " << Hex(a.firstRow, 4) << ".."
          << Hex(a.lastRow, 4) << " (" << a.rows << " rows of " << a.rowSize << " bytes)\n";
    }
    out << "Rows: " << info.rowCount << '\n';
  }
  out << "Check: " << (info.problem.empty() ? "passed" : "failed: " + info.problem) << '\n';
}

nlohmann::json ImageInfoJson(const std::string &path, const ImageInfo &info) {
  nlohmann::json arrays = nlohmann::json::array();
  for (const ArrayInfo &a : info.arrays) {
    arrays.push_back({{"id", a.id},
                      {"first_row", a.firstRow},
                      {"last_row", a.lastRow},
                      {"row_size", a.rowSize},
                      {"rows", a.rows}});
  }
  nlohmann::json json{{"event", "info"}, {"file", path}, {"check_passed", info.problem.empty()}};
  if (!info.problem.empty()) json["problem"] = info.problem;
  if (info.headerRead) {
    json["silicon_id"] = info.siliconId;
    json["silicon_revision"] = info.siliconRevision;
    json["checksum_type"] = ChecksumTypeName(info.checksumType);
    json["arrays"] = arrays;
    json["rows"] = info.rowCount;
  }
  return json;
}

}  // namespace tarnwick::flash
