#include <nlohmann/json.hpp>

#include <tarnwick/doctor/doctor_output.h>

namespace tarnwick::doctor {

nlohmann::json SystemFindingsJson() { return nullptr; }

}  // namespace tarnwick::doctor
