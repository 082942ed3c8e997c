#pragma once
// The strict check of a whole firmware file, run before anything touches a
// device: the runner would otherwise find a bad line only after the rows
// before it were written. The library's reader stays lenient for other
// callers; the strictness lives here.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarnwick {

// Its message names the file, the line (from 1, the header is line 1) and the problem.
class FirmwareFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the file through the library's reader and parsers and checks: a header
// of 10 or 12 hexadecimal digits; at least one row; every row line parses,
// holds only hexadecimal digits after its ':' and carries its own checksum;
// no blank line; a line break after the last line; all rows of an array of
// one size. Leaves no data file current. Returns the number of rows; throws
// FirmwareFileError.
uint32_t CheckFirmwareFile(const std::string &path);

}  // namespace tarnwick
