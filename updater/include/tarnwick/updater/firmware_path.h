#pragma once
// Where the model's firmware file is: next to the program.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// The folder part of a program path, up to and including the last '/' or '\';
// empty when there is none (the current directory).
std::string FolderOf(const std::string &programPath);

// Folder + the model's file name. Throws std::runtime_error for a product ID
// outside the identity table.
std::string BuildFirmwarePath(const std::string &programFolder, uint16_t productId);

// Where an installed program's firmware files lie when its own folder has
// none: share/tarnwick/firmware/ of the install prefix, the program folder's
// parent (so /usr/share/tarnwick/firmware/ for /usr/bin/). Empty on Windows,
// where the installer puts them beside the program.
std::string DataFirmwareFolder(const std::string &programFolder);

// The folders a model's firmware file is looked for in, in order: the program's
// own, then on Linux the administrator's /etc/tarnwick/firmware/ and the
// install's data folder. On Windows the program's own only.
std::vector<std::string> FirmwareFolders(const std::string &programFolder);

}  // namespace tarnwick
