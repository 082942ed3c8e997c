// Vets a .cyacd file before a bootload uses it: the file opens, its first
// line reads and is a valid header.
#ifndef TARNWICK_UPDATER_FIRMWARE_IMAGE_SUMMARY_H
#define TARNWICK_UPDATER_FIRMWARE_IMAGE_SUMMARY_H

#include <cstdint>
#include <string>

namespace tarnwick {

class FirmwareImageSummary {
 public:
  // Reads the whole file through a line reader of its own: the library's
  // current data file (CyBtldr_OpenDataFile's, a running bootload's) is left
  // as it is. Throws std::runtime_error with "Could not open file: ",
  // "Could not read file: " or "Premature end of file: " followed by path.
  explicit FirmwareImageSummary(const std::string &path);

  // Plain getters: the update job needs none of the values, the console
  // shows progress against rowCount().
  uint64_t siliconId() const { return siliconId_; }
  // Lines after the header as the reader delivers them: blank and malformed
  // lines count, and so does each 767-character piece of a longer line.
  int32_t rowCount() const { return rowCount_; }

 private:
  uint64_t siliconId_ = 0;
  int32_t rowCount_ = 0;
};

}  // namespace tarnwick

#endif  // TARNWICK_UPDATER_FIRMWARE_IMAGE_SUMMARY_H
