#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <tarnwick/platform/system_files.h>

#include <cerrno>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

const char *KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "not a regular file";
}

}  // namespace

std::string SystemFiles::Shown(const fs::path &path) const {
  const fs::path inside = path.lexically_relative(root_);
  if (inside.empty() || *inside.begin() == "..") return path.string();
  return "/" + inside.string();
}

void SystemFiles::Skip(const fs::path &path, const std::string &why) {
  const std::string note = Shown(path) + " is " + why + ": " +
                           (why.starts_with("larger") ? "only its start was read" : "not read");
  if (std::find(skipped_.begin(), skipped_.end(), note) == skipped_.end()) {
    skipped_.push_back(note);
  }
}

std::optional<std::string> SystemFiles::Read(const fs::path &path) {
  // Looked at first, links followed: opening a device may do something of its own.
  struct stat before {};
  if (stat(path.c_str(), &before) != 0) return std::nullopt;
  if (!S_ISREG(before.st_mode)) {
    Skip(path, KindOf(before.st_mode));
    return std::nullopt;
  }
  // A pipe put there since does not wait for a writer, and is not read either.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    if (S_ISREG(opened.st_mode) == 0) Skip(path, KindOf(opened.st_mode));
    close(fd);
    return std::nullopt;
  }
  std::string text(kMaxFileSize + 1, '\0');
  size_t size = 0;
  while (size < text.size()) {
    const ssize_t n = read(fd, text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  close(fd);
  // No system file the doctor reads is this long: /dev/zero linked as a regular file's name is.
  if (size > kMaxFileSize) {
    Skip(path, "larger than 64 KiB");
    size = kMaxFileSize;
  }
  text.resize(size);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace tarnwick
