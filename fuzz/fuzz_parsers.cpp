// The nine response parsers over arbitrary bytes, each at the input's size.
#include <cstddef>
#include <cstdint>

#include "tarnwick/cybtldr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The parsers take a 32-bit length, so a longer input is skipped rather than passed with a size
  // cut by the cast.
  if (size > UINT32_MAX) return 0;
  const auto n = static_cast<uint32_t>(size);
  uint32_t siliconId = 0, blVersion = 0;
  uint16_t startRow = 0, endRow = 0;
  uint8_t rev = 0, status = 0, checksum = 0, valid = 0, active = 0;
  // Results and outputs are ignored: arbitrary bytes may be refused, and only a crash or a
  // sanitizer report counts. Each parser sees the same bytes, so each also meets other commands'
  // response lengths.
  CyBtldr_ParseEnterBootLoaderCmdResult(data, n, &siliconId, &rev, &blVersion, &status);
  CyBtldr_ParseEraseRowCmdResult(data, n, &status);
  CyBtldr_ParseProgramRowCmdResult(data, n, &status);
  CyBtldr_ParseSendDataCmdResult(data, n, &status);
  CyBtldr_ParseSetActiveAppCmdResult(data, n, &status);
  CyBtldr_ParseVerifyRowCmdResult(data, n, &checksum, &status);
  CyBtldr_ParseVerifyChecksumCmdResult(data, n, &valid, &status);
  CyBtldr_ParseGetFlashSizeCmdResult(data, n, &startRow, &endRow, &status);
  CyBtldr_ParseGetAppStatusCmdResult(data, n, &valid, &active, &status);
  return 0;
}
