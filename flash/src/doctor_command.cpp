#include <tarnwick/flash/doctor_command.h>

#include <tarnwick/doctor/doctor_output.h>

namespace tarnwick::flash {

int RunDoctor(const Command &command, std::ostream &out) {
  return PrintDoctor(command, doctor::ExamineThisSystem(command.root), out);
}

}  // namespace tarnwick::flash
