/*
 * Turns a firmware image into rows, derives a simulated device's settings from them and later
 * checks the device's flash against the same rows. Reading goes through the cybtldr reader, which
 * works on one open file at a time: the header line must be parsed first, then rows until the end
 * of the file. A line that fails to parse, or an image without rows, ends in an exception instead
 * of a partial image.
 */
#include "tarnwick/usbredir/firmware_image.h"

#include <tarnwick/cybtldr.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace tarnwick::usbredir {
namespace {

constexpr size_t kLineBuffer = 768;

std::runtime_error ImageError(const std::string &path, const std::string &what, int32_t result) {
  return std::runtime_error(path + ": " + what + " (" + CyBtldr_ResultText(result) + ")");
}

// The reader keeps one process-wide open file; this closes it on every path.
struct OpenDataFile {
  explicit OpenDataFile(const std::string &path) {
    if (const int32_t r = CyBtldr_OpenDataFile(path.c_str()); r != Success) {
      throw ImageError(path, "cannot open", r);
    }
  }
  ~OpenDataFile() { CyBtldr_CloseDataFile(); }
  OpenDataFile(const OpenDataFile &) = delete;
  OpenDataFile &operator=(const OpenDataFile &) = delete;
};

}  // namespace

FirmwareImage ReadFirmwareImage(const std::string &path) {
  OpenDataFile file(path);
  char line[kLineBuffer];
  uint32_t size = 0;
  FirmwareImage image;
  if (const int32_t r = CyBtldr_ReadLine(&size, line); r != Success) {
    throw ImageError(path, "no header line", r);
  }
  if (const int32_t r = CyBtldr_ParseHeader(size, line, &image.siliconId, &image.siliconRevision,
                                            &image.checksumType);
      r != Success) {
    throw ImageError(path, "bad header", r);
  }
  for (uint32_t lineNumber = 2;; ++lineNumber) {
    const int32_t r = CyBtldr_ReadLine(&size, line);
    if (r == EndOfFile) break;
    if (r != Success) throw ImageError(path, "cannot read a row", r);
    if (size == 0) continue;
    ImageRow row;
    uint8_t data[kLineBuffer];
    uint16_t length = 0;
    uint8_t checksum = 0;
    if (const int32_t p =
            CyBtldr_ParseRowData(size, line, &row.arrayId, &row.rowNum, data, &length, &checksum);
        p != Success) {
      throw ImageError(path, "bad row line " + std::to_string(lineNumber), p);
    }
    row.data.assign(data, data + length);
    image.rows.push_back(std::move(row));
  }
  if (image.rows.empty()) throw std::runtime_error(path + ": no rows");
  return image;
}

sim::DeviceConfig DeviceConfigFor(const FirmwareImage &image) {
  sim::DeviceConfig config;
  config.siliconId = image.siliconId;
  config.siliconRevision = image.siliconRevision;
  config.checksumType = image.checksumType == 1 ? sim::ChecksumType::Crc16 : sim::ChecksumType::Sum;
  std::map<uint8_t, sim::FlashArray> arrays;
  for (const ImageRow &row : image.rows) {
    const auto rowSize = static_cast<uint16_t>(row.data.size());
    // The first row seen of an array sets both ends of its range and later rows widen it, so the
    // order in the file does not matter: rows 5, 3, 9 give firstRow 3 and lastRow 9.
    auto [it, fresh] = arrays.try_emplace(
        row.arrayId, sim::FlashArray{row.arrayId, row.rowNum, row.rowNum, rowSize});
    sim::FlashArray &a = it->second;
    if (fresh) continue;
    a.firstRow = std::min(a.firstRow, row.rowNum);
    a.lastRow = std::max(a.lastRow, row.rowNum);
    a.rowSize = std::max(a.rowSize, rowSize);
  }
  config.arrays.clear();
  for (const auto &entry : arrays) config.arrays.push_back(entry.second);
  return config;
}

std::optional<std::string> FirstDifference(const sim::SimulatedDevice &device,
                                           const FirmwareImage &image) {
  for (const ImageRow &row : image.rows) {
    std::vector<uint8_t> flash = device.Row(row.arrayId, row.rowNum);
    // Flash beyond the image row's length is not compared. The cut never lengthens the flash row,
    // so one shorter than the image row still counts as a difference.
    flash.resize(std::min(flash.size(), row.data.size()));
    if (flash != row.data) {
      return "array " + std::to_string(row.arrayId) + " row " + std::to_string(row.rowNum);
    }
  }
  return std::nullopt;
}

}  // namespace tarnwick::usbredir
