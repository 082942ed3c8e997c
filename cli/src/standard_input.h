#pragma once
// Standard input as the update question's answer: one source file per system
// (standard_input_linux.cpp, standard_input_windows.cpp).

#include <memory>

#include <tarnwick/console/answer_input.h>

namespace tarnwick::console {

// Read so that Cancel ends a read under way.
std::unique_ptr<AnswerInput> StandardInput();

}  // namespace tarnwick::console
