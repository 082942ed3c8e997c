#include <tarnwick/frontend/parse_errors.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

// Only the value's own name: the parser adds its type, range, "REQUIRED" and
// "Excludes" to what it shows, which reads as noise to a user.
class PlainFormatter final : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option *option) const override {
    if (option->get_items_expected_max() == 0 || option->get_positional()) return {};
    std::string name = option->get_type_name();
    name = name.substr(0, name.find(' '));
    for (const char *label : {":INT", ":UINT", ":TEXT", ":FLOAT", ":NUMBER"}) {
      if (name.ends_with(label)) name.resize(name.size() - std::string(label).size());
    }
    if (name.empty() || name == "TEXT" || name == "INT" || name == "UINT") name = "VALUE";
    return " " + name;
  }
};

}  // namespace

void UsePlainHelp(CLI::App &app) {
  app.formatter(std::make_shared<PlainFormatter>());
  for (CLI::App *sub : app.get_subcommands({})) UsePlainHelp(*sub);
}

std::vector<std::string> HelpAsOption(std::vector<std::string> arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--") break;
    if (arguments[i].starts_with("-")) continue;
    // The first word that is not an option names the command.
    if (arguments[i] != "help") break;
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
    arguments.insert(
        arguments.begin() + static_cast<std::ptrdiff_t>(std::min(i + 1, arguments.size())),
        "--help");
    break;
  }
  return arguments;
}

int ParseCommandLine(CLI::App &app, const std::vector<std::string> &arguments, std::string *error) {
  app.failure_message(OneLine);
  UsePlainHelp(app);
  const std::vector<std::string> words = HelpAsOption(arguments);
  // CLI11 takes them last first, without the program's name.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  if (!reversed.empty()) reversed.pop_back();
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError &failure) {
    // --help and --version end with 0; every bad command line with the usage code.
    if (app.exit(failure) == 0) return kExitSuccess;
    if (error != nullptr) *error = failure.what();
    return kExitUsage;
  }
  return -1;
}

}  // namespace tarnwick::console
