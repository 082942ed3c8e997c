#include <tarnwick/console/answer_input.h>

#include <istream>

namespace tarnwick::console {

std::optional<std::string> StreamAnswerInput::ReadLine() {
  std::string line;
  if (!std::getline(in_, line)) return std::nullopt;
  return line;
}

}  // namespace tarnwick::console
