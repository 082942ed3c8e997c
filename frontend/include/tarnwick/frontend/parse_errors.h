#pragma once
// How tarnwick-console and tarnwick-flash report a bad command line: one line
// on standard error that ends with where to look, and the usage exit code.

#include <string>

namespace CLI {
class App;
}

namespace tarnwick::console {

// Parses into app; returns the code to exit with (0 after --help or
// --version), or -1 when the run goes on. A bad command line's text goes to
// *error as well, when given.
int ParseCommandLine(CLI::App &app, int argc, const char *const *argv,
                     std::string *error = nullptr);

}  // namespace tarnwick::console
