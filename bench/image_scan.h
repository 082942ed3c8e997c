#pragma once
// What a .cyacd image asks of the protocol, read with the library's reader.

#include <cstdint>
#include <string>

namespace tarnwick::bench {

struct ImageScan {
  bool ok = false;
  uint64_t rows = 0;
  uint32_t arrays = 0;  // distinct array IDs
  // Enter Bootloader, one Get Flash Size per array, each row's Send Data
  // packets plus Program Row and Verify Row, Verify Checksum, Exit.
  uint64_t minimumExchanges = 0;
};

ImageScan ScanImage(const std::string &path, uint32_t maxPacketLength);

}  // namespace tarnwick::bench
