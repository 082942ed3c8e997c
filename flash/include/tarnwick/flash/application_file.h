#pragma once
// --app N: the runner learns the application a file is for from its name
// ("_<hex digit>.<ext>" names digit - 1), so the file is given to it through
// a link of that name (a copy where the system allows no link) in a folder of
// its own, removed again at the end.

#include <filesystem>
#include <string>

namespace tarnwick::flash {

inline constexpr int kMaxApplication = 14;  // one hex digit, less one

class ApplicationFile {
 public:
  // app -1: the file as it is. Throws std::runtime_error when neither link nor copy can be made.
  ApplicationFile(const std::string &file, int app);
  ~ApplicationFile();
  ApplicationFile(const ApplicationFile &) = delete;
  ApplicationFile &operator=(const ApplicationFile &) = delete;

  const std::string &path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

}  // namespace tarnwick::flash
