#pragma once
// The update question's answer as the console reads it.

#include <iosfwd>
#include <optional>
#include <string>

#include <tarnwick/updater/answer_input.h>

namespace tarnwick::console {

using tarnwick::AnswerInput;

// A stream, read as it comes: a file or a string never keeps a read waiting.
class StreamAnswerInput final : public AnswerInput {
 public:
  explicit StreamAnswerInput(std::istream &in) : in_(in) {}
  std::optional<std::string> ReadLine() override;

 private:
  std::istream &in_;
};

}  // namespace tarnwick::console
