#include <tarnwick/system/system_platform.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include <tarnwick/platform/device_nodes.h>
#include <tarnwick/platform/gated_hid_api.h>
#include <tarnwick/platform/libusb_app_mode_device.h>
#include <tarnwick/platform/node_event_sleeper.h>
#include <tarnwick/platform/node_watch_sleeper.h>
#include <tarnwick/platform/program_folder.h>
#include <tarnwick/transport/system_hid_api.h>

namespace tarnwick::system {
namespace {

// hidraw and libusb let one program at a time claim a device: no lock of our own.
class LinuxPlatform final : public PlatformBundle {
 public:
  explicit LinuxPlatform(DeviceWaits waits) {
    if (waits == DeviceWaits::OneWaiterPerKind) {
      // Each wait watches what its own search reads; the gate skips a search
      // whose nodes did not change.
      auto gated = std::make_unique<GatedHidApi>(systemHid_, HidrawNodes());
      sleeper_ = std::make_unique<NodeEventSleeper>(device_.changes(), gated->changes());
      hid_ = std::move(gated);
    } else {
      // Sources of the sleeper's own: the searches run on several threads.
      std::vector<std::unique_ptr<ChangeSource>> nodes;
      nodes.push_back(UsbDeviceNodes());
      nodes.push_back(HidrawNodes());
      sleeper_ = std::make_unique<NodeWatchSleeper>(std::move(nodes));
    }
  }

  AppModeDevice &appDevice() override { return device_; }
  const HidApi &hid() const override { return hid_ ? *hid_ : systemHid_; }
  Sleeper &sleeper() override { return *sleeper_; }
  std::optional<std::string> ProgramFolder() const override { return system::ProgramFolder(); }

 private:
  LibusbAppModeDevice device_;
  const SystemHidApi systemHid_;
  std::unique_ptr<const HidApi> hid_;
  std::unique_ptr<Sleeper> sleeper_;
};

}  // namespace

void PrepareProcess() {}

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

int OutputColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

std::optional<std::string> ProgramFolder() {
  try {
    return tarnwick::ProgramFolder();
  } catch (const std::runtime_error &) {
    return std::nullopt;
  }
}

std::unique_ptr<PlatformBundle> OpenSystemPlatform(DeviceWaits waits) {
  return std::make_unique<LinuxPlatform>(waits);
}

}  // namespace tarnwick::system
