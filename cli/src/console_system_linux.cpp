#include <tarnwick/platform/libusb_app_mode_device.h>
#include <tarnwick/platform/program_folder.h>
#include <tarnwick/transport/system_hid_api.h>

#include "console_system.h"

namespace tarnwick::console {

void PrepareProcess() {}

std::optional<std::string> ProgramFolder() { return tarnwick::ProgramFolder(); }

int RunOnDevice(Sleeper &sleeper, const std::string &programFolder, const RunOptions &options,
                std::istream &in, std::ostream &out) {
  LibusbAppModeDevice device;
  const SystemHidApi hid;
  return RunConsole({device, hid, sleeper, programFolder}, options, in, out);
}

}  // namespace tarnwick::console
