#include <tarnwick/flash/application_file.h>

#include <random>
#include <stdexcept>
#include <system_error>

namespace tarnwick::flash {
namespace {

std::string ApplicationFileName(int app) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("image_") + kDigits[app + 1] + ".cyacd";
}

// A folder that no other run (of this or another process) uses: created, not found.
std::filesystem::path NewFolder() {
  std::random_device entropy;
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  for (;;) {
    std::filesystem::path folder = temp / ("tarnwick-flash-" + std::to_string(entropy()));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

}  // namespace

ApplicationFile::ApplicationFile(const std::string &file, int app) : path_(file) {
  if (app < 0) return;
  if (app > kMaxApplication) throw std::runtime_error("--app must lie in 0..14");
  folder_ = NewFolder();
  const std::filesystem::path link = folder_ / ApplicationFileName(app);
  std::error_code error;
  std::filesystem::create_symlink(std::filesystem::absolute(file), link, error);
  // Windows lets few users make links; a copy names the application as well.
  if (error) std::filesystem::copy_file(file, link, error);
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
