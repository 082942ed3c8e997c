#pragma once
// The checks of tarnwick-flash's command line that CLI11 does not make strictly
// enough: each gives "" for a good value, else the problem in a sentence.

#include <string>
#include <vector>

namespace tarnwick::flash {

inline constexpr int kMaxTimeoutMs = 60'000;

// A decimal integer from min to max, in digits only. CLI11 would take a sign,
// spaces and 0x as well.
std::string IntegerProblem(const std::string &text, int min, int max);

// --all takes no value: --all=true would pass the parse, yet reach each
// device's run, whose command line loses only a bare --all.
std::string AllFlagProblem(const std::vector<std::string> &arguments);

// The most --wait takes: a day.
inline constexpr int kMaxWaitSeconds = 86'400;

// --wait takes its SECONDS only when they follow: "--wait 30" as "--wait=30",
// while "--wait FILE" leaves FILE to the command.
std::vector<std::string> WaitSecondsJoined(std::vector<std::string> arguments);

}  // namespace tarnwick::flash
