#include <nlohmann/json.hpp>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/doctor/system_doctor.h>

namespace tarnwick::doctor {

nlohmann::json SystemFindingsJson() {
  return FindingsJson(ExamineSystem("/", CurrentCredentials()));
}

}  // namespace tarnwick::doctor
