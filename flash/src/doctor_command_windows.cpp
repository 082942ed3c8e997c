#include <tarnwick/flash/doctor_command.h>

#include <ostream>

#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/json_line.h>

namespace tarnwick::flash {

int RunDoctor(const Command &command, std::ostream &out) {
  const char *text =
      "doctor does not look at Windows devices yet; Device Manager shows each "
      "device's driver and problem";
  if (command.json) {
    out << ErrorLine(text, kExitUsage) << '\n';
  } else {
    out << text << '\n';
  }
  return kExitUsage;
}

}  // namespace tarnwick::flash
