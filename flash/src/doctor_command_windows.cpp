#include <tarnwick/flash/doctor_command.h>

#include <ostream>

#include <nlohmann/json.hpp>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/doctor/windows_doctor.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/json_line.h>

namespace tarnwick::flash {

int RunDoctor(const Command &command, std::ostream &out) {
  const doctor::Findings findings = doctor::ExamineWindowsSystem();
  if (command.json) {
    out << JsonLine(doctor::FindingsJson(findings)) << '\n';
  } else {
    doctor::PrintFindings(out, findings);
  }
  return doctor::AllReady(findings) ? kExitSuccess : kExitNoDevice;
}

}  // namespace tarnwick::flash
