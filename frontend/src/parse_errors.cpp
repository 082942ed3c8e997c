#include <tarnwick/frontend/parse_errors.h>

#include <string>

#include <CLI/CLI.hpp>

#include <tarnwick/frontend/exit_codes.h>

namespace tarnwick::console {
namespace {

std::string OneLine(const CLI::App *app, const CLI::Error &error) {
  std::string text = error.what();
  while (!text.empty() && (text.back() == '\n' || text.back() == '.')) text.pop_back();
  const CLI::App *top = app;
  while (top->get_parent() != nullptr) top = top->get_parent();
  return text + ". Run " + top->get_name() + " --help to see how the command line goes.\n";
}

}  // namespace

int ParseCommandLine(CLI::App &app, int argc, const char *const *argv, std::string *error) {
  app.failure_message(OneLine);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &failure) {
    // --help and --version end with 0; every bad command line with the usage code.
    if (app.exit(failure) == 0) return kExitSuccess;
    if (error != nullptr) *error = failure.what();
    return kExitUsage;
  }
  return -1;
}

}  // namespace tarnwick::console
