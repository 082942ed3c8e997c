/*
 * Looks for one supported device, compares its firmware version with the current one and reports
 * the result as a JSON line or a plain message, plus an exit code. RunCheck waits through
 * WaitForDevice, which calls FirstDevice again after each sleep until a device turns up, the wait
 * runs out or a signal arrives. The Found that comes back decides status, message and code
 * together, so the JSON and the returned code agree.
 */
#include <tarnwick/console/update_check.h>

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include <tarnwick/console/console_run.h>
#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/support/json_line.h>
#include <tarnwick/updater/identities.h>
#include <tarnwick/updater/status_line.h>
#include <tarnwick/updater/texts.h>
#include <tarnwick/updater/worker_context.h>

namespace tarnwick::console {
namespace {

struct Found {
  const OstrelModel *model = nullptr;
  bool bootloader = false;
  std::string port;
  std::optional<uint16_t> version;  // application mode, when the descriptor was read
};

// Matches either of a model's two product IDs, so the caller has to know the mode from where it
// found the device. The loop takes references because the returned pointer must point into the
// table, not at a copy.
const OstrelModel *ModelOf(uint16_t productId) {
  for (const OstrelModel &model : kOstrelModels) {
    if (productId == model.appProductId || productId == model.bootloaderProductId) return &model;
  }
  return nullptr;
}

// The first device as the updater would take it: in application mode first,
// in the platform's order; else one left in its bootloader.
std::optional<Found> FirstDevice(AppModeDevice &apps, const HidApi &hid) {
  for (const AppModeEntry &entry : apps.List()) {
    if (const OstrelModel *model = ModelOf(entry.productId)) {
      return Found{model, false, entry.location, entry.version};
    }
  }
  std::optional<Found> found;
  // Product ID 0 makes hidapi list every product of the vendor, so the loop picks out the
  // bootloaders itself.
  hid_device_info *list = hid.Enumerate(kOstrelVendorId, 0);
  for (const hid_device_info *d = list; d != nullptr && !found; d = d->next) {
    if (FirmwareFileFor(d->product_id).empty()) continue;
    // The list owns this text, so it is copied before the list is freed. Where no USB location is
    // known for the path, the path itself serves as the port.
    const std::string path = d->path != nullptr ? d->path : "";
    found = Found{ModelOf(d->product_id), true, apps.LocationOf(path).value_or(path), {}};
  }
  if (list != nullptr) hid.FreeEnumeration(list);
  return found;
}

std::optional<Found> WaitForDevice(AppModeDevice &apps, const HidApi &hid, Sleeper &sleeper,
                                   const CheckOptions &options) {
  std::chrono::milliseconds waited{0};
  for (;;) {
    // Looking comes before the tests for giving up, so a check without a wait still looks once,
    // and a device that arrives during the last sleep is still found.
    if (std::optional<Found> found = FirstDevice(apps, hid)) return found;
    const bool interrupted =
        options.interruption != nullptr && options.interruption->signalNumber() != 0;
    if (!options.wait || waited >= *options.wait || interrupted) return std::nullopt;
    // The sleeper is given only what is left: with a wait of 5000 ms and 2000 ms spent, that is
    // 3000 ms.
    waited +=
        sleeper.WaitForDevices(DeviceWait::ApplicationMode, kPollPeriod, *options.wait - waited);
  }
}

}  // namespace

int RunCheck(AppModeDevice &apps, const HidApi &hid, Sleeper &sleeper, const CheckOptions &options,
             std::ostream &out, std::ostream &err) {
  uint64_t listener = 0;
  if (options.interruption != nullptr) {
    // Waking the sleeper on a signal lets the loop see the signal number at once instead of after
    // the poll period.
    listener = options.interruption->AddListener([&sleeper] { sleeper.Wake(); });
  }
  const std::optional<Found> found = WaitForDevice(apps, hid, sleeper, options);
  // The listener refers to the caller's sleeper, so it must not stay registered after this call.
  if (options.interruption != nullptr) options.interruption->RemoveListener(listener);
  nlohmann::json json{{"event", "check"}};
  // This stays the code both when nothing is found and when a device's version could not be read.
  int code = frontend::kExitNoDevice;
  std::string message;
  if (!found) {
    json["status"] = "no_device";
    message = std::string("No device is plugged in. ") + texts::kNoDevice;
  } else {
    const std::string name(found->model->name);
    json["model"] = name;
    json["mode"] = found->bootloader ? "bootloader" : "application";
    json["port"] = found->port;
    if (found->bootloader) {
      code = kExitUpdateAvailable;
      json["status"] = "update_available";
      message = name +
                " waits in its bootloader: an update is due. Run tarnwick-console to "
                "finish it.";
    } else if (!found->version) {
      json["status"] = "no_device";
      message = name +
                ": its firmware version could not be read. Unplug it, plug it in again "
                "and check again.";
    } else {
      json["version"] = *found->version;
      json["firmware"] = VersionText(*found->version);
      if (IsCurrentFirmwareVersion(*found->version)) {
        code = frontend::kExitSuccess;
        json["status"] = "up_to_date";
        message = UpToDateLine(*found->version);
      } else {
        code = kExitUpdateAvailable;
        json["status"] = "update_available";
        message = name + ": firmware " + VersionText(*found->version) +
                  " is not current; an update is available. Run tarnwick-console to update it.";
      }
    }
  }
  json["exit_code"] = code;
  json["message"] = message;
  // JSON goes to out whatever the result, while a plain no-device message goes to err.
  if (options.json) {
    out << support::JsonLine(json) << std::endl;
  } else {
    (code == frontend::kExitNoDevice ? err : out) << message << std::endl;
  }
  return code;
}

}  // namespace tarnwick::console
