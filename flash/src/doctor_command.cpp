#include <tarnwick/flash/doctor_command.h>

#include <ostream>

#include <nlohmann/json.hpp>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/doctor/system_doctor.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/json_line.h>

namespace tarnwick::flash {

int RunDoctor(const Command &command, std::ostream &out) {
  const doctor::Findings findings =
      doctor::ExamineSystem(command.root, doctor::CurrentCredentials());
  const int code = doctor::AllReady(findings) ? kExitSuccess : kExitNoDevice;
  if (command.json) {
    out << JsonLine(doctor::FindingsJson(findings)) << '\n';
  } else {
    doctor::PrintFindings(out, findings);
  }
  return code;
}

}  // namespace tarnwick::flash
