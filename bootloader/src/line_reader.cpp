// The current data file: open, read one line per call, close.
//
// The file is opened in binary mode on every platform and CR LF is turned
// into LF here, so that lines come out the same everywhere: a Windows
// text-mode stream would also end the file at a Ctrl-Z byte, and a POSIX one
// would translate nothing.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tarnwick/cybtldr.h"

namespace {

// One read delivers at most this many characters (the LF included), so that
// they and a NUL fit the caller's 768-byte buffer.
constexpr size_t kMaxLineChars = 767;
// Read in large pieces of our own: per-character stdio calls are far slower.
constexpr size_t kChunkSize = 64 * 1024;

struct DataFile {
    FILE *file = nullptr;
    bool ranIntoEnd = false;  // a read needed more text and found none
    bool readFailed = false;
    size_t pos = 0;
    size_t len = 0;
    char chunk[kChunkSize];
};

DataFile current;

void Reset(FILE *file) {
    current.file = file;
    current.ranIntoEnd = false;
    current.readFailed = false;
    current.pos = 0;
    current.len = 0;
}

// Makes unread bytes available; false at the end of the file or on an error.
bool Fill() {
    if (current.pos < current.len) return true;
    current.pos = 0;
    current.len = std::fread(current.chunk, 1, kChunkSize, current.file);
    if (current.len == 0 && std::ferror(current.file)) current.readFailed = true;
    return current.len != 0;
}

// A CR stored as the last character that fits is still one half of a CR LF
// pair when an LF follows: the pair counts as a single LF.
void JoinSplitCrLf(char *buffer, size_t stored) {
    if (stored == 0 || buffer[stored - 1] != '\r') return;
    if (Fill() && current.chunk[current.pos] == '\n') {
        buffer[stored - 1] = '\n';
        ++current.pos;
    }
    // The line itself is complete; a read error here shows on the next call.
    current.readFailed = false;
}

// Copies the next line (CR LF as LF) into buffer and returns its character
// count; stops after an LF, at kMaxLineChars or at the end of the file.
size_t CopyLine(char *buffer) {
    size_t stored = 0;
    while (stored < kMaxLineChars) {
        if (!Fill()) {
            if (!current.readFailed) current.ranIntoEnd = true;
            return stored;
        }
        const char *from = current.chunk + current.pos;
        const size_t avail = std::min(current.len - current.pos, kMaxLineChars - stored);
        const void *lf = std::memchr(from, '\n', avail);
        const size_t n = lf ? static_cast<size_t>(static_cast<const char *>(lf) - from) + 1 : avail;
        std::memcpy(buffer + stored, from, n);
        stored += n;
        current.pos += n;
        if (lf) {
            if (stored >= 2 && buffer[stored - 2] == '\r') buffer[--stored - 1] = '\n';
            return stored;
        }
    }
    JoinSplitCrLf(buffer, stored);
    return stored;
}

}  // namespace

extern "C" CYBTLDR_API BootloadResult CyBtldr_OpenDataFile(const char *file) {
    // Nobody could reach a still-open earlier file again: close it, not leak it.
    if (current.file != nullptr) std::fclose(current.file);
    FILE *opened = file != nullptr ? std::fopen(file, "rb") : nullptr;
    Reset(opened);
    return opened != nullptr ? Success : FileError;
}

extern "C" CYBTLDR_API BootloadResult CyBtldr_ReadLine(uint32_t *size, char *buffer) {
    if (size != nullptr) *size = 0;
    if (current.file == nullptr || current.ranIntoEnd || size == nullptr || buffer == nullptr) {
        return FileError;
    }
    current.readFailed = false;
    const size_t stored = CopyLine(buffer);
    buffer[stored] = '\0';
    // A failed read delivers nothing, whatever it had gathered.
    if (stored == 0 || current.readFailed) return EndOfFile;
    size_t n = std::strlen(buffer);
    while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) --n;
    *size = static_cast<uint32_t>(n);
    return Success;
}

extern "C" CYBTLDR_API BootloadResult CyBtldr_CloseDataFile(void) {
    if (current.file == nullptr) return Success;
    const int closed = std::fclose(current.file);
    Reset(nullptr);
    return closed == 0 ? Success : FileError;
}
