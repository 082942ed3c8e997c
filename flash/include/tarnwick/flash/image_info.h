#pragma once
// `info FILE`: what a firmware file holds, and whether the whole file passes
// the same strict check that the updater runs before it touches a device.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <tarnwick/cybtldr.hpp>
#include <tarnwick/device/device_descriptor.h>
#include <tarnwick/flash/signature_check.h>

namespace tarnwick::frontend {
class Interruption;
}

namespace tarnwick::flash {

struct ArrayInfo {
  uint8_t id = 0;
  uint16_t firstRow = 0;
  uint16_t lastRow = 0;
  uint16_t rowSize = 0;  // of the first row; the check holds every row of an array to it
  uint32_t rows = 0;
};

struct ImageInfo {
  bool headerRead = false;
  uint32_t siliconId = 0;
  uint8_t siliconRevision = 0;
  uint8_t checksumType = 0;        // 0: byte sum, 1: CRC-16
  std::vector<ArrayInfo> arrays;   // in the order the file first names them
  uint32_t rowCount = 0;           // rows that parse
  std::string problem;             // the check's first problem with its line; empty: none
  std::vector<std::string> notes;  // what passes the check but looks wrong
  std::optional<DeviceDescriptor> application;  // which model and version the file is for
  std::optional<SignatureCheck> signature;      // when asked for: what its signature check found
};

// Flash arrays hold a power of two of rows, and an application's rows run to the
// end of its array (its last row carries the application's checksum): an array
// whose rows stop short of that may be the sign of a file cut at a line break.
std::vector<std::string> CutShortNotes(const std::vector<ArrayInfo> &arrays);

// The whole file (standard input for "-"), read once; nullopt with *failure
// set when it cannot be read. A pipe or standard input is read so that
// interruption (may be null) ends the wait; the caller then sees it raised.
std::optional<cybtldr::Image> ReadImageFile(const std::string &path, cybtldr::Failure *failure,
                                            frontend::Interruption *interruption = nullptr);

// Reads the file (or standard input, "-") once; on a problem, what came before it.
// With signature, its signature is checked as program would check it.
ImageInfo ReadImageInfo(const std::string &path, frontend::Interruption *interruption = nullptr,
                        const SignatureOptions *signature = nullptr);

void PrintImageInfo(std::ostream &out, const std::string &path, const ImageInfo &info);
nlohmann::json ImageInfoJson(const std::string &path, const ImageInfo &info);

}  // namespace tarnwick::flash
