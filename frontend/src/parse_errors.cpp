/*
 * Checks the command line before CLI11 parses it and puts many mistakes into one line that says
 * where the help is. ParseCommandLine installs the formatter, runs CommandLineProblem over the
 * words, and if that finds nothing turns "help" into --help and lets CLI11 parse. Errors that only
 * CLI11 finds go through OneLine. Both passes use the same tree of commands, so options and
 * commands must be added before the call.
 */
#include <tarnwick/frontend/parse_errors.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <tarnwick/frontend/exit_codes.h>

namespace tarnwick::frontend {
namespace {

// Trailing full stops and newlines go, so that "X is required." reads "X is required; see NAME
// --help", with the name of the topmost command.
std::string OneLine(const CLI::App *app, const CLI::Error &error) {
  std::string text = error.what();
  while (!text.empty() && (text.back() == '\n' || text.back() == '.')) text.pop_back();
  const CLI::App *top = app;
  while (top->get_parent() != nullptr) top = top->get_parent();
  return text + "; see " + top->get_name() + " --help\n";
}

// Only the value's own name: the parser adds its type, range, "REQUIRED" and
// "Excludes" to what it shows, which reads as noise to a user.
class PlainFormatter final : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option *option) const override {
    if (option->get_items_expected_max() == 0 || option->get_positional()) return {};
    std::string name = option->get_type_name();
    // "N:INT in [1 - 8]" is cut at the space to "N:INT", and the loop below then takes off the
    // label, leaving "N".
    name = name.substr(0, name.find(' '));
    for (const char *label : {":INT", ":UINT", ":TEXT", ":FLOAT", ":NUMBER"}) {
      if (name.ends_with(label)) name.resize(name.size() - std::string(label).size());
    }
    if (name.empty() || name == "TEXT" || name == "INT" || name == "UINT") name = "VALUE";
    return " " + name;
  }
};

const CLI::App *Top(const CLI::App *app) {
  while (app->get_parent() != nullptr) app = app->get_parent();
  return app;
}

// Where the help of app is: "tarnwick-flash --help" or "tarnwick-flash help program".
std::string HelpCommand(const CLI::App *app) {
  const CLI::App *top = Top(app);
  if (app == top) return top->get_name() + " --help";
  return top->get_name() + " help " + app->get_name();
}

// An option of app or of a command above it, whose options it takes too.
const CLI::Option *FindOption(const CLI::App *app, const std::string &name) {
  for (; app != nullptr; app = app->get_parent()) {
    for (const CLI::Option *option : app->get_options()) {
      if (!option->get_positional() && option->check_name(name)) return option;
    }
  }
  return nullptr;
}

const CLI::App *FindCommand(const CLI::App *app, const std::string &name) {
  // The empty filter makes CLI11 return every subcommand; without an argument it would return only
  // those already parsed, and here none is.
  for (const CLI::App *sub : app->get_subcommands({})) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

std::string CommandNames(const CLI::App *top) {
  std::string names;
  for (const CLI::App *sub : top->get_subcommands({})) {
    if (sub->get_name() == "help") continue;
    names += (names.empty() ? "" : ", ") + sub->get_name();
  }
  return names;
}

std::string UnknownCommand(const CLI::App *top, const std::string &word) {
  return "unknown command '" + word + "'; the commands are " + CommandNames(top) + "; see " +
         HelpCommand(top);
}

std::string OptionProblem(const CLI::App *app, const std::string &name) {
  const std::string where = app == Top(app) ? "" : " for " + app->get_name();
  return "unknown option '" + name + "'" + where + "; see " + HelpCommand(app);
}

// A command's required values that the words did not give, named with what they are.
std::string MissingValue(const CLI::App *app, size_t given) {
  size_t required = 0;
  for (const CLI::Option *option : app->get_options()) {
    if (!option->get_positional() || !option->get_required()) continue;
    // With one value given and two required, the first test is 1 <= 0 and fails, the second is 1
    // <= 1 and holds, so the second value is named.
    if (given <= required++) {
      std::string what = option->get_description();
      if (!what.empty()) what[0] = static_cast<char>(std::tolower(what[0]));
      return app->get_name() + " needs " + option->get_name() + " (" + what + "); see " +
             HelpCommand(app);
    }
  }
  return {};
}

}  // namespace

// An empty result means that no problem was found, or that help or the version was asked for. The
// walk starts at 1 because the first argument is the program's name.
std::string CommandLineProblem(const CLI::App &top, const std::vector<std::string> &arguments) {
  const CLI::App *app = &top;
  const bool hasCommands = !top.get_subcommands({}).empty();
  size_t positionals = 0;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string &word = arguments[i];
    if (word == "--") break;
    if (word.size() > 1 && word.front() == '-') {
      const size_t equals = word.find('=');
      std::string name = word.substr(0, equals);
      // Short flags may come together, as in -qv.
      if (name.size() > 2 && name[1] != '-') name.resize(2);
      const CLI::Option *option = FindOption(app, name);
      if (option == nullptr) return OptionProblem(app, name);
      // A request for help or the version ends the check, so missing values do not hide it.
      for (const CLI::App *a = app; a != nullptr; a = a->get_parent()) {
        if (option == a->get_help_ptr() || option == a->get_version_ptr()) return {};
      }
      // Of joined flags such as -qv only the first is checked here; the others are left to CLI11.
      if (option->get_items_expected_max() == 0) continue;
      // The value may be joined with "=", follow a short name directly ("-j4" gives "-j" and "4"),
      // or be the next word. In the last case ++i consumes that word, so it is not also taken for
      // a command or a positional.
      std::string value;
      if (equals != std::string::npos) {
        value = word.substr(equals + 1);
      } else if (name.size() == 2 && word.size() > 2) {
        value = word.substr(2);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return name + " needs a value; see " + HelpCommand(app);
      }
      if (value.empty()) return name + " needs a value; see " + HelpCommand(app);
      continue;
    }
    // The first plain word picks the command. From then on options are looked up from that command
    // upwards, and further plain words count as its values.
    if (hasCommands && app == &top) {
      if (word == "help") {
        if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-") &&
            FindCommand(&top, arguments[i + 1]) == nullptr) {
          return UnknownCommand(&top, arguments[i + 1]);
        }
        return {};
      }
      app = FindCommand(&top, word);
      if (app == nullptr) return UnknownCommand(&top, word);
      continue;
    }
    ++positionals;
  }
  if (hasCommands && app == &top) {
    return "no command given; the commands are " + CommandNames(&top) + "; see " +
           HelpCommand(&top);
  }
  return MissingValue(app, positionals);
}

void UsePlainHelp(CLI::App &app) {
  // A subcommand copies its parent's formatter only when it is created, so those that exist
  // already are set one by one.
  app.formatter(std::make_shared<PlainFormatter>());
  for (CLI::App *sub : app.get_subcommands({})) UsePlainHelp(*sub);
}

std::vector<std::string> HelpAsOption(std::vector<std::string> arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--") break;
    if (arguments[i].starts_with("-")) continue;
    // The first word that is not an option names the command.
    if (arguments[i] != "help") break;
    // "help program" becomes "program --help": the erase moves "program" to position i and --help
    // goes in behind it. For a bare "help" nothing follows, and std::min keeps the insertion at
    // the end.
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
    arguments.insert(
        arguments.begin() + static_cast<std::ptrdiff_t>(std::min(i + 1, arguments.size())),
        "--help");
    break;
  }
  return arguments;
}

// Returns -1 when the program should go on, otherwise the exit code to end with. The error text is
// set only for a bad command line, not for help or the version.
int ParseCommandLine(CLI::App &app, const std::vector<std::string> &arguments, std::string *error) {
  app.failure_message(OneLine);
  UsePlainHelp(app);
  if (const std::string problem = CommandLineProblem(app, arguments); !problem.empty()) {
    std::cerr << problem << '\n';
    if (error != nullptr) *error = problem;
    return kExitUsage;
  }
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

}  // namespace tarnwick::frontend
