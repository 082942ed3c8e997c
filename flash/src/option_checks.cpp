/*
 * Checks and reshapes command-line words: two functions answer with a problem in words, empty when
 * there is none, and the third returns a rewritten argument list.
 */
#include <tarnwick/flash/option_checks.h>

#include <charconv>

namespace tarnwick::flash {

std::string IntegerProblem(const std::string &text, int min, int max) {
  int value = 0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars accepts a minus, so "-0" has to be refused here. It takes no leading space or plus,
  // and a number too large for int comes back as an error.
  const bool digitsOnly = !text.empty() && text.front() != '-';
  if (digitsOnly && error == std::errc() && stop == end && value >= min && value <= max) return {};
  return "must be an integer from " + std::to_string(min) + " to " + std::to_string(max) +
         ", not \"" + text + "\"";
}

std::string AllFlagProblem(const std::vector<std::string> &arguments) {
  for (const std::string &argument : arguments) {
    if (argument == "--") break;  // the rest are file names
    if (argument.starts_with("--all=")) return "--all takes no value; give --all alone";
  }
  return {};
}

std::vector<std::string> WaitSecondsJoined(std::vector<std::string> arguments) {
  for (size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--") break;
    const std::string &next = arguments[i + 1];
    const bool number = !next.empty() && next.find_first_not_of("0123456789") == std::string::npos;
    if (arguments[i] != "--wait" || !number) continue;
    // {"x", "--wait", "5"} becomes {"x", "--wait=5"}; a next word that isn't all digits is left as
    // an argument of its own.
    arguments[i] += "=" + next;
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  return arguments;
}

}  // namespace tarnwick::flash
