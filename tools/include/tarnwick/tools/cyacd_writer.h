// Writes .cyacd firmware images for tests, benchmarks and the demo: valid ones
// for a chosen chip and flash layout, and ones broken in chosen ways.
//
// The application's version travels inside the image: with `appVersion` set,
// the first row line of the image starts with the application's 18-byte USB
// device descriptor (tarnwick::AppDeviceDescriptor: idProduct = appProductId,
// bcdDevice = appVersion), followed by the application checksum over the whole
// image (tarnwick/device/application_checksum.h). The simulated device starts
// the application only when that checksum matches its flash, and reads its
// version back from array 0's lowest row, so list array 0 first. Rows need
// kAppHeaderSize (22) bytes or more.
//
// Everything here throws: std::invalid_argument for an impossible image,
// std::runtime_error when a file cannot be written.
#ifndef TARNWICK_TOOLS_CYACD_WRITER_H
#define TARNWICK_TOOLS_CYACD_WRITER_H

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <tarnwick/device/ostrel_usb.h>

namespace tarnwick::tools {

inline constexpr uint16_t kDefaultAppProductId = kLorvo.appProductId;

// The header's packet checksum field: Omitted writes the 10-digit header
// (silicon ID and revision only); Sum writes 00, Crc16 writes 01.
enum class HeaderChecksum { Omitted, Sum, Crc16 };

enum class LineEnding { Lf, CrLf };

// Random: seeded pseudo-random bytes, the same for the same seed on every
// platform. Counting: byte i of a row is (row number + i) mod 256.
// Fill: every byte is fillByte.
enum class DataPattern { Random, Counting, Fill };

struct FlashArray {
  uint8_t id = 0;
  uint16_t firstRow = 0;
  uint32_t rowCount = 256;  // rows firstRow .. firstRow + rowCount - 1, in that order
};

// Ways to break the file. A row index counts row lines in file order from 0
// (all arrays together); an index past the last row is ignored.
struct CyacdFaults {
  std::optional<uint32_t> badChecksumRow;     // checksum byte off by one: still parses
  std::optional<uint32_t> oddDigitRow;        // last digit dropped: LengthError
  std::optional<uint32_t> missingColonRow;    // no ':' in front: MissingRowMarker
  std::optional<uint32_t> shortLineRow;       // cut to 6 characters: LengthError
  std::optional<uint32_t> lengthMismatchRow;  // last data byte dropped: DataError
  bool noFinalLineBreak = false;              // the last line ends without LF / CR LF
};

struct CyacdOptions {
  uint32_t siliconId = 0x1E9602A8;
  uint8_t siliconRev = 0x00;
  HeaderChecksum checksum = HeaderChecksum::Sum;
  std::vector<FlashArray> arrays{FlashArray{}};
  uint16_t rowSize = 128;  // data bytes per row; above 377 the reader splits the line
  DataPattern pattern = DataPattern::Random;
  uint64_t seed = 1;
  uint8_t fillByte = 0xFF;
  LineEnding lineEnding = LineEnding::Lf;
  std::optional<uint16_t> appVersion;  // bcdDevice of the embedded descriptor; none: no descriptor
  uint16_t appProductId = kDefaultAppProductId;
  CyacdFaults faults;
};

// One flash row as the image means it: faults change the text, never this.
struct ImageRow {
  uint8_t arrayId = 0;
  uint16_t rowNum = 0;
  std::vector<uint8_t> data;

  bool operator==(const ImageRow &) const = default;
};

// The row checksum the file carries: two's complement of the 8-bit sum of
// array ID, row number, data length and data bytes.
uint8_t RowChecksum(uint8_t arrayId, uint16_t rowNum, const std::vector<uint8_t> &data);

// Every row of the image, in file order.
std::vector<ImageRow> CyacdRows(const CyacdOptions &options);

// The whole file as text.
std::string CyacdText(const CyacdOptions &options);

// Writes the file (binary, so the line ending is exactly the chosen one),
// replacing any file at the path.
void WriteCyacd(const CyacdOptions &options, const std::filesystem::path &path);

}  // namespace tarnwick::tools

#endif  // TARNWICK_TOOLS_CYACD_WRITER_H
