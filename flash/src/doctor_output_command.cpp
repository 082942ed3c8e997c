#include <ostream>

#include <nlohmann/json.hpp>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/flash/doctor_command.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/json_line.h>

namespace tarnwick::flash {

int PrintDoctor(const Command &command, const doctor::Findings &findings, std::ostream &out) {
  if (command.json) {
    out << JsonLine(doctor::FindingsJson(findings)) << '\n';
  } else {
    doctor::PrintFindings(out, findings);
  }
  return doctor::AllReady(findings) ? kExitSuccess : kExitNoDevice;
}

}  // namespace tarnwick::flash
