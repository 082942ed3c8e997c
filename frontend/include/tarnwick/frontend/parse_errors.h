#pragma once
// How tarnwick-console and tarnwick-flash report a bad command line: one line
// on standard error that ends with where to look, and the usage exit code.

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tarnwick::frontend {

// Parses the program's arguments (its name first) into app, with "help [CMD]"
// taken as "[CMD] --help" and the help plain (UsePlainHelp); returns the code
// to exit with (0 after --help or --version), or -1 when the run goes on. A
// bad command line's text goes to *error as well, when given.
int ParseCommandLine(CLI::App &app, const std::vector<std::string> &arguments,
                     std::string *error = nullptr);

// The first word of a command line that names no command or option of app, an
// option's value that is missing or empty, or a command's missing FILE, in
// words that say which and where the help is; empty when there is none.
// Checked before parsing, as the parser would report some of them as another
// problem ("A subcommand is required").
std::string CommandLineProblem(const CLI::App &app, const std::vector<std::string> &arguments);

// Help without the parser's own labels ("TEXT REQUIRED", "INT in [0 - 14]",
// "Excludes: --all"): an option shows only the name of its value (FILE, MS).
void UsePlainHelp(CLI::App &app);

// "PROGRAM help [CMD]" as "PROGRAM [CMD] --help": the arguments to parse.
std::vector<std::string> HelpAsOption(std::vector<std::string> arguments);

}  // namespace tarnwick::frontend
