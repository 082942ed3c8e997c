/*
 * Holds the arguments as strings plus a null-ended array of pointers into them, so strings_ must
 * stay unchanged afterwards.
 */
#include <tarnwick/frontend/program_arguments.h>

namespace tarnwick::frontend {

ProgramArguments::ProgramArguments(int argc, char **argv)
    : strings_(ReadProgramArguments(argc, argv)) {
  for (std::string &s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);  // as argv ends
}

}  // namespace tarnwick::frontend
