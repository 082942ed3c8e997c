/*
 * Works out where a model's firmware file may lie: a list of folders in order of preference, and
 * the file's name joined to one of them. Folders carry their trailing separator throughout,
 * because the joining is plain concatenation.
 */
#include "tarnwick/updater/firmware_path.h"

#include <filesystem>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "tarnwick/updater/identities.h"

namespace tarnwick {

// Keeps the separator, so "/opt/t/updater" gives "/opt/t/"; a bare name gives an empty folder, and
// a file appended to that is relative to the working directory.
std::string FolderOf(const std::string &programPath) {
  const auto separator = programPath.find_last_of("/\\");
  return separator == std::string::npos ? std::string() : programPath.substr(0, separator + 1);
}

std::string DataFirmwareFolder(const std::string &programFolder) {
#ifdef _WIN32
  (void)programFolder;
  return {};
#else
  if (programFolder.empty()) return "../share/tarnwick/firmware/";
  return programFolder + "../share/tarnwick/firmware/";
#endif
}

std::vector<std::string> FirmwareFolders(const std::string &programFolder) {
  std::vector<std::string> folders{programFolder};
#ifndef _WIN32
  // The administrator's files come before the package's, so that they win.
  folders.emplace_back("/etc/tarnwick/firmware/");
  // Folds the ".." as text, without touching the disk: "/usr/bin/" becomes
  // "/usr/share/tarnwick/firmware/".
  folders.push_back(
      std::filesystem::path(DataFirmwareFolder(programFolder)).lexically_normal().string());
#endif
  return folders;
}

std::string BuildFirmwarePath(const std::string &programFolder, uint16_t productId) {
  const std::string_view file = FirmwareFileFor(productId);
  // A path without the model's file name would name the folder itself.
  if (file.empty()) {
    std::ostringstream message;
    // Pads to four digits, so 0x1a is shown as 0x001A.
    message << "No firmware file for bootloader product ID 0x" << std::hex << std::uppercase
            << std::setw(4) << std::setfill('0') << productId;
    throw std::runtime_error(message.str());
  }
  return programFolder + std::string(file);
}

}  // namespace tarnwick
