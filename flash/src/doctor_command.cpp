#include <tarnwick/flash/doctor_command.h>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/flash/device_list.h>

namespace tarnwick::flash {

int RunDoctor(const Command &command, std::ostream &out) {
  return PrintDoctor(command, doctor::ExamineThisSystem(command.root), out);
}

doctor::Findings SimulatedFindings(PlatformBundle &platform, bool refused) {
  // The system's part (the rule, the seat) is this machine's; the devices are simulated.
  doctor::Findings findings = doctor::ExamineThisSystem({});
  findings.devices.clear();
  const auto add = [&](const char *mode, uint16_t vendorId, uint16_t productId,
                       const std::string &port) {
    doctor::DeviceFinding device;
    device.model = std::string(ModelName(productId));
    device.mode = mode;
    device.vendorId = vendorId;
    device.productId = productId;
    device.port = port;
    // A simulated device has no device node: none is shown.
    device.mayOpen = !refused;
    if (refused) {
      device.problem =
          "this user may not open it (the simulated device refuses, as without the "
          "udev rule)";
      device.fix = "run without --simulate-refused";
    }
    findings.devices.push_back(std::move(device));
  };
  for (const AppModeEntry &d : platform.appDevice().List()) {
    add("application", d.vendorId, d.productId, d.location);
  }
  for (const BootloaderEntry &d : ListBootloaderDevices(platform.hid(), platform.appDevice())) {
    add("bootloader", d.vendorId, d.productId, d.port);
  }
  return findings;
}

}  // namespace tarnwick::flash
