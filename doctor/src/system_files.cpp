#include <fstream>
#include <sstream>

#include "linux_parts.h"

namespace tarnwick::doctor {

std::optional<std::string> ReadSmallFile(const fs::path &path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  // sysfs attributes and session files are short; a bigger file is not one of them.
  text.resize(64 * 1024);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace tarnwick::doctor
