#include <tarnwick/flash/doctor_command.h>

#include <tarnwick/doctor/windows_doctor.h>

namespace tarnwick::flash {

int RunDoctor(const Command &command, std::ostream &out) {
  return PrintDoctor(command, doctor::ExamineWindowsSystem(), out);
}

}  // namespace tarnwick::flash
