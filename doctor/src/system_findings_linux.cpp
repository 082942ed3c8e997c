/*
 * Examines the system under a root with the current process's credentials and renders the findings
 * as JSON.
 */
#include <nlohmann/json.hpp>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/doctor/system_doctor.h>

namespace tarnwick::doctor {

Findings ExamineThisSystem(const std::string &root) {
  return ExamineSystem(root, CurrentCredentials());
}

nlohmann::json SystemFindingsJson() { return FindingsJson(ExamineThisSystem()); }

}  // namespace tarnwick::doctor
