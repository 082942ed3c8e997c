// The .cyacd reader over arbitrary files: every line through ReadLine, the
// first through ParseHeader, the rest through ParseRowData, as the runner
// and the summary use them; and both parsers over the raw input at its full
// length, beyond what one read delivers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "tarnwick/cybtldr.h"

namespace {

constexpr size_t kBufferSize = 768;

// The input lives in an in-memory file: rewriting a disk file tens of
// thousands of times a second would measure the disk, not the reader.
int InputFd() {
  static const int fd = memfd_create("tarnwick-fuzz-reader", 0);
  return fd;
}

const std::string &InputPath() {
  static const std::string path = "/proc/self/fd/" + std::to_string(InputFd());
  return path;
}

bool WriteInput(const uint8_t *data, size_t size) {
  const int fd = InputFd();
  if (fd < 0 || ftruncate(fd, 0) != 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

void ParseLine(bool header, uint32_t length, const char *text, uint8_t *rowData) {
  uint32_t siliconId = 0;
  uint8_t siliconRev = 0, checksumType = 0, arrayId = 0, checksum = 0;
  uint16_t rowNum = 0, dataLength = 0;
  if (header) {
    CyBtldr_ParseHeader(length, text, &siliconId, &siliconRev, &checksumType);
  } else if (CyBtldr_ParseRowData(length, text, &arrayId, &rowNum, rowData, &dataLength,
                                  &checksum) == Success) {
    Require(dataLength + 7u <= length);
  }
}

void ReadFile(size_t inputSize) {
  // Exactly-sized heap buffers, so that any overrun trips the sanitizer.
  auto line = std::make_unique<char[]>(kBufferSize);
  auto rowData = std::make_unique<uint8_t[]>(kBufferSize);
  Require(CyBtldr_OpenDataFile(InputPath().c_str()) == Success);
  uint32_t length = 0;
  bool header = true;
  size_t lines = 0;
  BootloadResult result;
  while ((result = CyBtldr_ReadLine(&length, line.get())) == Success) {
    Require(length < kBufferSize);
    Require(++lines <= inputSize);  // every line consumes input
    ParseLine(header, length, line.get(), rowData.get());
    header = false;
  }
  Require(length == 0);
  Require(result == EndOfFile || result == FileError);
  Require(CyBtldr_ReadLine(&length, line.get()) == FileError);
  Require(CyBtldr_CloseDataFile() == Success);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > UINT32_MAX || !WriteInput(data, size)) return 0;
  ReadFile(size);

  auto rowData = std::make_unique<uint8_t[]>(kBufferSize);
  const auto *text = reinterpret_cast<const char *>(data);
  ParseLine(true, static_cast<uint32_t>(size), text, rowData.get());
  ParseLine(false, static_cast<uint32_t>(size), text, rowData.get());
  return 0;
}
