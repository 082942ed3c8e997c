#include "secret_file.h"

#include <filesystem>
#include <fstream>

// Windows has no file modes: the file takes its folder's access list, so keep
// it in a folder of the user's own.
std::string WriteSecretFile(const std::string &path, const std::string &text, bool replace) {
  std::error_code ignored;
  if (!replace && std::filesystem::exists(path, ignored)) {
    return path + " exists: --force replaces it";
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return out ? std::string() : path + ": cannot be written";
}
