#include <nlohmann/json.hpp>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/doctor/windows_doctor.h>

namespace tarnwick::doctor {

nlohmann::json SystemFindingsJson() { return FindingsJson(ExamineWindowsSystem()); }

}  // namespace tarnwick::doctor
