#include <tarnwick/flash/doctor_command.h>

#include <tarnwick/doctor/system_doctor.h>

namespace tarnwick::flash {

int RunDoctor(const Command &command, std::ostream &out) {
  return PrintDoctor(command, doctor::ExamineSystem(command.root, doctor::CurrentCredentials()),
                     out);
}

}  // namespace tarnwick::flash
