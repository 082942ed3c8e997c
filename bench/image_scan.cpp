/*
 * Walks the image once, adding up the exchanges row by row, then adds the ones that do not depend
 * on the row count.
 */
#include "image_scan.h"

#include <tarnwick/cybtldr.h>

#include <bitset>

namespace tarnwick::bench {
namespace {

// The split rule of ProgramRow: Send Data chunks while the rest would not fit.
uint64_t ExchangesForRow(uint32_t size, uint32_t maxPacketLength) {
  const uint32_t chunk = maxPacketLength - 11;
  uint64_t sends = 0;
  // With 64-byte packets a chunk is 53 bytes: a 128-byte row leaves 75, then 22, which fits,
  // giving 2 sends and 4 exchanges.
  for (uint32_t left = size; left + 11 > maxPacketLength; left -= chunk) ++sends;
  return sends + 2;
}

}  // namespace

ImageScan ScanImage(const std::string &path, uint32_t maxPacketLength) {
  ImageScan scan;
  if (CyBtldr_OpenDataFile(path.c_str()) != Success) return scan;
  char line[768];
  uint8_t data[768];
  uint32_t length = 0;
  // The first line is the header, read here so that it is not parsed as a row.
  bool ok = CyBtldr_ReadLine(&length, line) == Success;
  std::bitset<256> seen;
  BootloadResult read = Success;
  while (ok && (read = CyBtldr_ReadLine(&length, line)) == Success) {
    uint8_t arrayId = 0;
    uint16_t rowNum = 0;
    uint16_t size = 0;
    uint8_t checksum = 0;
    ok = CyBtldr_ParseRowData(length, line, &arrayId, &rowNum, data, &size, &checksum) == Success;
    seen.set(arrayId);
    ++scan.rows;
    scan.minimumExchanges += ExchangesForRow(size, maxPacketLength);
  }
  CyBtldr_CloseDataFile();
  scan.arrays = static_cast<uint32_t>(seen.count());
  scan.minimumExchanges += 1 + scan.arrays + 1 + 1;
  // Only reaching the end of the file counts as success; a read or parse error leaves ok false.
  scan.ok = ok && read == EndOfFile;
  return scan;
}

}  // namespace tarnwick::bench
