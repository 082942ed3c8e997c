#include <nlohmann/json.hpp>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/doctor/windows_doctor.h>

namespace tarnwick::doctor {

// Windows' doctor asks the configuration manager, not files.
Findings ExamineThisSystem(const std::string &) { return ExamineWindowsSystem(); }

nlohmann::json SystemFindingsJson() { return FindingsJson(ExamineThisSystem()); }

}  // namespace tarnwick::doctor
