#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include <tarnwick/support/output_file.h>

namespace tarnwick::support::detail {

namespace {

// By the wide name, so that a name in any script can be written to.
FILE *Stream(const std::filesystem::path &path, int flags, const char *mode) {
  const int fd =
      _wopen(path.c_str(), flags | _O_WRONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE *file = _fdopen(fd, mode);
  if (file == nullptr) _close(fd);
  return file;
}

}  // namespace

FILE *CreateNewFile(const std::filesystem::path &path) {
  return Stream(path, _O_CREAT | _O_EXCL, "wb");
}

FILE *OpenForAppending(const std::filesystem::path &path) {
  FILE *file = Stream(path, _O_CREAT | _O_APPEND, "ab");
  if (file == nullptr) return nullptr;
  struct _stat64 info {};
  if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    std::fclose(file);
    errno = EINVAL;
    return nullptr;
  }
  return file;
}

bool SyncToDisk(FILE *file) { return _commit(_fileno(file)) == 0; }

}  // namespace tarnwick::support::detail
