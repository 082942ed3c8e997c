#pragma once
// Where the model's firmware file is: next to the program.

#include <cstdint>
#include <string>

namespace tarnwick {

// The folder part of a program path, up to and including the last '/' or '\';
// empty when there is none (the current directory).
std::string FolderOf(const std::string &programPath);

// Folder + the model's file name. Throws std::runtime_error for a product ID
// outside the identity table.
std::string BuildFirmwarePath(const std::string &programFolder, uint16_t productId);

}  // namespace tarnwick
