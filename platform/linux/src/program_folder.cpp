#include "tarnwick/platform/program_folder.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <tarnwick/updater/firmware_path.h>

namespace tarnwick {

std::string ProgramFolder() {
  std::error_code error;
  // read_symlink sizes its buffer itself, so a long path is neither cut nor overrun.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    throw std::runtime_error("Cannot find the program's folder: /proc/self/exe: " +
                             error.message());
  }
  return FolderOf(program.string());
}

}  // namespace tarnwick
