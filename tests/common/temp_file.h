// Folders and files in the temporary folder for one test, removed again at
// its end. Names hold the process ID and a counter, so the test processes
// that ctest runs in parallel never share a file.
#ifndef TARNWICK_TESTS_TEMP_FILE_H
#define TARNWICK_TESTS_TEMP_FILE_H

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace tarnwick::testing {

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "tarnwick-test") {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            (std::string(prefix) + "-" + std::to_string(Pid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  const std::filesystem::path &path() const { return path_; }
  // With its trailing separator, as the platform gives the program folder.
  std::string withSeparator() const { return (path_ / "").string(); }

 private:
  static long Pid() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
  }
  std::filesystem::path path_;
};

class TempFile {
 public:
  explicit TempFile(std::string_view contents, std::string_view name = "image.cyacd")
      : path_(folder_.path() / std::string(name)) {
    std::ofstream(path_, std::ios::binary) << contents;
  }

  const std::filesystem::path &path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  TempFolder folder_;
  std::filesystem::path path_;
};

}  // namespace tarnwick::testing

#endif  // TARNWICK_TESTS_TEMP_FILE_H
