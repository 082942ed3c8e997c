#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <tarnwick/support/output_file.h>

namespace tarnwick::support::detail {

namespace {

FILE *Stream(int fd, const char *mode) {
  if (fd < 0) return nullptr;
  FILE *file = fdopen(fd, mode);
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

FILE *CreateNewFile(const std::filesystem::path &path) {
  return Stream(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), "wb");
}

FILE *OpenForAppending(const std::filesystem::path &path) {
  // Not blocking on a pipe put there since the path was looked at, nor through a link.
  const int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Stream(fd, "ab");
}

bool SyncToDisk(FILE *file) { return fsync(fileno(file)) == 0; }

}  // namespace tarnwick::support::detail
