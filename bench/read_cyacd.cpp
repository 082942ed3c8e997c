// The reader alone: opens a .cyacd file, reads every line, parses the header
// and every row, closes. Prints the rows and the sum of their checksums.
//
// Usage: tarnwick-read-cyacd IMAGE

#include <tarnwick/cybtldr.h>

#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  if (CyBtldr_OpenDataFile(argv[1]) != Success) {
    std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
    return 1;
  }
  char line[768];
  uint8_t data[768];
  uint32_t length = 0;
  uint32_t siliconId = 0;
  uint8_t siliconRev = 0;
  uint8_t checksumType = 0;
  BootloadResult result = CyBtldr_ReadLine(&length, line);
  if (result == Success) {
    result = CyBtldr_ParseHeader(length, line, &siliconId, &siliconRev, &checksumType);
  }
  unsigned long long rows = 0;
  unsigned long long checksumSum = 0;
  while (result == Success && (result = CyBtldr_ReadLine(&length, line)) == Success) {
    uint8_t arrayId = 0;
    uint16_t rowNum = 0;
    uint16_t size = 0;
    uint8_t checksum = 0;
    result = CyBtldr_ParseRowData(length, line, &arrayId, &rowNum, data, &size, &checksum);
    checksumSum += checksum;
    ++rows;
  }
  CyBtldr_CloseDataFile();
  if (result != EndOfFile) {
    std::fprintf(stderr, "%s: %s\n", argv[0], CyBtldr_ResultText(result));
    return 1;
  }
  std::printf("%llu rows, checksum sum %llu\n", rows, checksumSum);
  return 0;
}
