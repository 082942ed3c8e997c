#pragma once
// The doctor's findings for people (a few lines per device, each problem with
// its fix) and for scripts (one JSON object).

#include <iosfwd>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include <tarnwick/doctor/findings.h>

namespace tarnwick::doctor {

void PrintFindings(std::ostream &out, const Findings &findings);
// With "exit_code": tarnwick-flash doctor's, 0 when AllReady, else 3.
nlohmann::json FindingsJson(const Findings &findings);

// The findings for the system this program runs on; root: where the system
// is copied, where the system's doctor reads files ("/": the system itself).
Findings ExamineThisSystem(const std::string &root = "/");

// The doctor's object for this system, for a support report; null where there is no doctor.
nlohmann::json SystemFindingsJson();

}  // namespace tarnwick::doctor
