#pragma once
// The one reader of the system's files that the doctor looks at (sysfs
// attributes, udev rules, logind sessions, /proc, the user and group tables),
// under the root folder it examines: regular files only (links to them too),
// at most 64 KiB each, opened so that nothing waits. What it will not read
// whole is kept, for the findings to say.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class SystemFiles {
 public:
  static constexpr size_t kMaxFileSize = 64 * 1024;

  explicit SystemFiles(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path &root() const { return root_; }
  // Whole text of a small system file, without its final line break; none when
  // missing, unreadable or not a regular file; the first 64 KiB of a longer one.
  std::optional<std::string> Read(const std::filesystem::path &path);
  // "/etc/passwd is a named pipe: not read", each once, in the order met.
  const std::vector<std::string> &skipped() const { return skipped_; }

 private:
  std::string Shown(const std::filesystem::path &path) const;
  void Skip(const std::filesystem::path &path, const std::string &why);

  std::filesystem::path root_;
  std::vector<std::string> skipped_;
};

}  // namespace tarnwick
