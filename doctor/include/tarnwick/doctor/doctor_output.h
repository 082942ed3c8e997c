#pragma once
// The doctor's findings for people (a few lines per device, each problem with
// its fix) and for scripts (one JSON object).

#include <iosfwd>

#include <nlohmann/json_fwd.hpp>

#include <tarnwick/doctor/findings.h>

namespace tarnwick::doctor {

void PrintFindings(std::ostream &out, const Findings &findings);
nlohmann::json FindingsJson(const Findings &findings);

}  // namespace tarnwick::doctor
