// The .cyacd line reader: open a file, read one line per call, close.
//
// Each instance reads its own file, or bytes in memory with the same line
// rules: each context owns the one that CyBtldr_OpenDataFile, CyBtldr_ReadLine
// and its runs use, and the image check reads through one of its own.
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
  // One read delivers at most this many characters (the LF included), so
  // that they and a NUL fit the caller's buffer; a longer line comes in pieces.
  static constexpr size_t kMaxLineChars = kLineBufferSize - 1;

  constexpr LineReader() = default;
  // Closes a file still open.
  ~LineReader();
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // CyBtldr_OpenDataFile: a file still open is closed first; FileError when
  // path cannot be opened (then none is open).
  BootloadResult Open(const char *path);
  // The caller's bytes, which stay unchanged while they are read.
  void OpenMemory(const uint8_t *data, size_t size);
  // Back to the first line; FileError for a file that cannot be rewound (a
  // pipe), which is then closed.
  BootloadResult Rewind();
  bool isOpen() const { return file_ != nullptr || memory_ != nullptr; }
  // The last ReadLine gave EndOfFile because reading failed, not at the end.
  bool readFailed() const { return readFailed_; }
  // CyBtldr_ReadLine: the next line into buffer (kLineBufferSize bytes).
  BootloadResult ReadLine(uint32_t *size, char *buffer);
  // Characters the last ReadLine stored, line break included: a NUL inside
  // the line shortens its size, not this.
  size_t storedChars() const { return stored_; }
  // CyBtldr_CloseDataFile: Success also when none is open.
  BootloadResult Close();

 private:
  // Read in large pieces of our own: per-character stdio calls are far slower.
  static constexpr size_t kChunkSize = 64 * 1024;

  void Reset(FILE *file, const char *memory = nullptr, size_t size = 0);
  bool Fill();
  void JoinSplitCrLf(char *buffer, size_t stored);
  size_t CopyLine(char *buffer);

  FILE *file_ = nullptr;
  const char *memory_ = nullptr;  // an image in memory instead of a file
  const char *data_ = chunk_;     // where pos_ and len_ point: chunk_ or memory_
  bool ranIntoEnd_ = false;       // a read needed more text and found none
  bool readFailed_ = false;
  size_t stored_ = 0;
  size_t pos_ = 0;
  size_t len_ = 0;
  char chunk_[kChunkSize] = {};
};

}  // namespace tarnwick::bootloader

#endif  // TARNWICK_BOOTLOADER_LINE_READER_H
