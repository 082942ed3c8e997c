/*
 * Copies argv as it stands, with the program's name first.
 */
#include <tarnwick/frontend/program_arguments.h>

namespace tarnwick::frontend {

std::vector<std::string> ReadProgramArguments(int argc, char **argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace tarnwick::frontend
