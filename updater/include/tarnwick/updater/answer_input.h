#pragma once
// Where the answer to the update question is read from. An interruption
// cancels a read under way, so that Ctrl+C at the question is heard at once.

#include <optional>
#include <string>

namespace tarnwick {

class AnswerInput {
 public:
  virtual ~AnswerInput() = default;
  // One line without its line break; none at the end of input or once cancelled.
  virtual std::optional<std::string> ReadLine() = 0;
  // Any thread: ends the read under way, and every later one, with no line.
  virtual void Cancel() {}
};

}  // namespace tarnwick
