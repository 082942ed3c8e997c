// The program's command line in UTF-8, on every system: on Windows it is read
// from the wide command line, so no name is bent to the ANSI code page.
#pragma once

#include <string>
#include <vector>

namespace tarnwick::frontend {

class ProgramArguments {
 public:
  // argc and argv as main received them; Windows reads its own.
  ProgramArguments(int argc, char **argv);
  ProgramArguments(const ProgramArguments &) = delete;
  ProgramArguments &operator=(const ProgramArguments &) = delete;

  int argc() const { return static_cast<int>(strings_.size()); }
  char **argv() { return pointers_.data(); }
  const std::vector<std::string> &strings() const { return strings_; }

 private:
  std::vector<std::string> strings_;
  std::vector<char *> pointers_;
};

// The system's form of the arguments, each in UTF-8.
std::vector<std::string> ReadProgramArguments(int argc, char **argv);

}  // namespace tarnwick::frontend
