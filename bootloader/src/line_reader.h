// The .cyacd line reader: open a file, read one line per call, close.
//
// Each instance reads its own file: the session behind the CyBtldr_ functions
// owns the one that CyBtldr_OpenDataFile, CyBtldr_ReadLine and the runner
// use, and the updater's firmware summary reads through one of its own.
#ifndef TARNWICK_BOOTLOADER_LINE_READER_H
#define TARNWICK_BOOTLOADER_LINE_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tarnwick/cybtldr.h"

namespace tarnwick::bootloader {

class LineReader {
 public:
  // The caller's line buffer holds at least this many bytes.
  static constexpr size_t kLineBufferSize = 768;

  constexpr LineReader() = default;
  // Closes a file still open.
  ~LineReader();
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // CyBtldr_OpenDataFile: a file still open is closed first; FileError when
  // path cannot be opened (then none is open).
  BootloadResult Open(const char *path);
  // CyBtldr_ReadLine: the next line into buffer (kLineBufferSize bytes).
  BootloadResult ReadLine(uint32_t *size, char *buffer);
  // CyBtldr_CloseDataFile: Success also when none is open.
  BootloadResult Close();

 private:
  // Read in large pieces of our own: per-character stdio calls are far slower.
  static constexpr size_t kChunkSize = 64 * 1024;

  void Reset(FILE *file);
  bool Fill();
  void JoinSplitCrLf(char *buffer, size_t stored);
  size_t CopyLine(char *buffer);

  FILE *file_ = nullptr;
  bool ranIntoEnd_ = false;  // a read needed more text and found none
  bool readFailed_ = false;
  size_t pos_ = 0;
  size_t len_ = 0;
  char chunk_[kChunkSize] = {};
};

}  // namespace tarnwick::bootloader

#endif  // TARNWICK_BOOTLOADER_LINE_READER_H
