#include <tarnwick/frontend/interruptible_input.h>

namespace tarnwick::frontend {

// Files are read plainly here: a console's Ctrl+C ends a blocked read by itself.
bool MayWaitForEver(const std::string &) { return false; }

InputBytes ReadInterruptibly(const std::string &, Interruption *, size_t) {
  InputBytes input;
  input.problem = "the file cannot be read this way here";
  return input;
}

}  // namespace tarnwick::frontend
