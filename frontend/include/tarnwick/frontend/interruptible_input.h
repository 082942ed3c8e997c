#pragma once
// An input that may wait for ever (a named pipe without a writer, a silent
// standard input, a terminal) is read so that the first SIGINT or SIGTERM ends
// the wait: the program then ends as interrupted instead of not hearing it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <tarnwick/frontend/interruption.h>

namespace tarnwick::frontend {

// Whether reading path ("-": standard input) may wait: it is not a regular file.
// False where the system cannot read it any other way than plainly.
bool MayWaitForEver(const std::string &path);

struct InputBytes {
  std::vector<uint8_t> bytes;
  bool interrupted = false;
  bool tooLarge = false;  // more than the limit came
  std::string problem;    // why it cannot be opened or read; empty: read whole
};

// All of path ("-": standard input) up to its end, at most limit bytes; ends
// early when interruption (may be null) is raised, also before the call.
InputBytes ReadInterruptibly(const std::string &path, Interruption *interruption, size_t limit);

}  // namespace tarnwick::frontend
