#include "application_file.h"

#include <atomic>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace tarnwick::flash {
namespace {

std::string ApplicationFileName(int app) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("image_") + kDigits[app + 1] + ".cyacd";
}

}  // namespace

ApplicationFile::ApplicationFile(const std::string &file, int app) : path_(file) {
  if (app < 0) return;
  if (app > kMaxApplication) throw std::runtime_error("--app must lie in 0..14");
  static std::atomic<int> counter{0};
  folder_ = std::filesystem::temp_directory_path() /
            ("tarnwick-flash-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(folder_);
  const std::filesystem::path link = folder_ / ApplicationFileName(app);
  std::error_code error;
  std::filesystem::create_symlink(std::filesystem::absolute(file), link, error);
  if (error) {
    std::filesystem::remove_all(folder_, error);
    throw std::runtime_error("cannot make " + link.string() + ": " + error.message());
  }
  path_ = link.string();
}

ApplicationFile::~ApplicationFile() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace tarnwick::flash
