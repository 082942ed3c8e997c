/*
 * Reads a firmware file once, keeps the silicon ID from its header line and counts the lines after
 * it without parsing them. A file that cannot be opened, or whose first line cannot be read or
 * parsed, throws.
 */
#include "tarnwick/updater/firmware_image_summary.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "line_reader.h"
#include "tarnwick/cybtldr.h"

namespace tarnwick {

namespace {

[[noreturn]] void Fail(const char *text, const std::string &path) {
  throw std::runtime_error(text + path);
}

}  // namespace

FirmwareImageSummary::FirmwareImageSummary(const std::string &path) {
  const auto reader = std::make_unique<bootloader::LineReader>();
  if (reader->Open(path.c_str()) != Success) Fail("Could not open file: ", path);
  // ReadLine is given no buffer size, so this must hold the longest piece the reader stores.
  char line[768];
  uint32_t length = 0;
  if (reader->ReadLine(&length, line) != Success) Fail("Could not read file: ", path);
  uint32_t siliconId = 0;
  uint8_t siliconRev = 0;
  uint8_t checksumType = 0;
  if (CyBtldr_ParseHeader(length, line, &siliconId, &siliconRev, &checksumType) != Success) {
    Fail("Premature end of file: ", path);
  }
  siliconId_ = siliconId;
  while (reader->ReadLine(&length, line) == Success) {
    if (rowCount_ < INT32_MAX) ++rowCount_;  // a file of billions of blank lines
  }
  reader->Close();  // a failure to close changes nothing for the caller
}

}  // namespace tarnwick
