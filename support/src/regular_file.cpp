#include <tarnwick/support/regular_file.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarnwick::support {

std::optional<std::string> NonRegularKind(std::filesystem::file_type type) {
  namespace fs = std::filesystem;
  switch (type) {
    case fs::file_type::regular:
    case fs::file_type::not_found:
    case fs::file_type::none:
      return std::nullopt;
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a named pipe";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::symlink:
      return "a symbolic link";
    default:
      return "an unknown kind of file";
  }
}

std::optional<std::string> NotRegularFile(const std::string &path) {
  std::error_code error;
  return NonRegularKind(std::filesystem::status(path, error).type());
}

std::optional<std::string> ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace tarnwick::support
