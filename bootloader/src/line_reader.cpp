// The line reader: open, read one line per call, close.
//
// The file is opened in binary mode on every platform and CR LF is turned
// into LF here, so that lines come out the same everywhere: a Windows
// text-mode stream would also end the file at a Ctrl-Z byte, and a POSIX one
// would translate nothing.
#include "line_reader.h"

#include "open_file.h"

#include <algorithm>
#include <cstring>

namespace tarnwick::bootloader {

LineReader::~LineReader() {
  if (file_ != nullptr) std::fclose(file_);
}

void LineReader::Reset(FILE *file, const char *memory, size_t size) {
  file_ = file;
  memory_ = memory;
  data_ = memory != nullptr ? memory : chunk_;
  ranIntoEnd_ = false;
  readFailed_ = false;
  pos_ = 0;
  len_ = size;
}

// Makes unread bytes available; false at the end of the file or on an error.
bool LineReader::Fill() {
  if (pos_ < len_) return true;
  if (memory_ != nullptr) return false;
  pos_ = 0;
  len_ = std::fread(chunk_, 1, kChunkSize, file_);
  if (len_ == 0 && std::ferror(file_)) readFailed_ = true;
  return len_ != 0;
}

// A CR stored as the last character that fits is still one half of a CR LF
// pair when an LF follows: the pair counts as a single LF.
void LineReader::JoinSplitCrLf(char *buffer, size_t stored) {
  if (stored == 0 || buffer[stored - 1] != '\r') return;
  if (Fill() && data_[pos_] == '\n') {
    buffer[stored - 1] = '\n';
    ++pos_;
  }
  // The line itself is complete; a read error here shows on the next call.
  readFailed_ = false;
}

// Copies the next line (CR LF as LF) into buffer and returns its character
// count; stops after an LF, at kMaxLineChars or at the end of the file.
size_t LineReader::CopyLine(char *buffer) {
  size_t stored = 0;
  while (stored < kMaxLineChars) {
    if (!Fill()) {
      if (!readFailed_) ranIntoEnd_ = true;
      return stored;
    }
    const char *from = data_ + pos_;
    const size_t avail = std::min(len_ - pos_, kMaxLineChars - stored);
    const void *lf = std::memchr(from, '\n', avail);
    const size_t n = lf ? static_cast<size_t>(static_cast<const char *>(lf) - from) + 1 : avail;
    std::memcpy(buffer + stored, from, n);
    stored += n;
    pos_ += n;
    if (lf) {
      if (stored >= 2 && buffer[stored - 2] == '\r') buffer[--stored - 1] = '\n';
      return stored;
    }
  }
  JoinSplitCrLf(buffer, stored);
  return stored;
}

BootloadResult LineReader::Open(const char *path) {
  // Nobody could reach a still-open earlier file again: close it, not leak it.
  if (file_ != nullptr) std::fclose(file_);
  FILE *opened = path != nullptr ? OpenForReading(path) : nullptr;
  Reset(opened);
  return opened != nullptr ? Success : FileError;
}

void LineReader::OpenMemory(const uint8_t *data, size_t size) {
  Close();
  static const char kNothing = 0;
  // An empty image is still open: it reads as an empty file.
  Reset(nullptr, data != nullptr ? reinterpret_cast<const char *>(data) : &kNothing,
        data != nullptr ? size : 0);
}

BootloadResult LineReader::Rewind() {
  if (memory_ != nullptr) {
    Reset(nullptr, memory_, len_);
    return Success;
  }
  if (file_ == nullptr) return FileError;
  if (std::fseek(file_, 0, SEEK_SET) != 0) {
    Close();
    return FileError;
  }
  Reset(file_);
  return Success;
}

BootloadResult LineReader::ReadLine(uint32_t *size, char *buffer) {
  if (size != nullptr) *size = 0;
  if (!isOpen() || ranIntoEnd_ || size == nullptr || buffer == nullptr) {
    return FileError;
  }
  readFailed_ = false;
  const size_t stored = CopyLine(buffer);
  stored_ = stored;
  buffer[stored] = '\0';
  // A failed read delivers nothing, whatever it had gathered.
  if (stored == 0 || readFailed_) return EndOfFile;
  size_t n = std::strlen(buffer);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) --n;
  *size = static_cast<uint32_t>(n);
  return Success;
}

BootloadResult LineReader::Close() {
  if (memory_ != nullptr) {
    Reset(nullptr);
    return Success;
  }
  if (file_ == nullptr) return Success;
  const int closed = std::fclose(file_);
  Reset(nullptr);
  return closed == 0 ? Success : FileError;
}

}  // namespace tarnwick::bootloader
