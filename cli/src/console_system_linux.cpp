/*
 * Binds the console to Linux: isatty answers the terminal questions, and RunOnDevice pairs a
 * libusb device for application mode with hidapi behind a gate given the hidraw nodes.
 */
#include <tarnwick/platform/device_nodes.h>
#include <tarnwick/platform/gated_hid_api.h>
#include <tarnwick/platform/libusb_app_mode_device.h>
#include <tarnwick/platform/node_event_sleeper.h>
#include <tarnwick/platform/program_folder.h>
#include <tarnwick/transport/system_hid_api.h>

#include <unistd.h>

#include "console_system.h"

namespace tarnwick::console {

void PrepareProcess() {}

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::optional<std::string> ProgramFolder() { return tarnwick::ProgramFolder(); }

int RunOnDevice(const std::string &programFolder, const RunOptions &options, AnswerInput &in,
                std::ostream &out) {
  LibusbAppModeDevice device;
  const SystemHidApi systemHid;
  const GatedHidApi hid(systemHid, HidrawNodes());
  // Built from the change sources of both device and hid, so it comes after them and is destroyed
  // before them.
  NodeEventSleeper sleeper(device.changes(), hid.changes());
  return RunConsole({device, hid, sleeper, programFolder}, options, in, out);
}

}  // namespace tarnwick::console
