#include <tarnwick/flash/device_list.h>

#include <ostream>

#include <nlohmann/json.hpp>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/flash/json_line.h>

#include "text_format.h"

namespace tarnwick::flash {
namespace {

// hidapi's wide string, of which serial numbers use ASCII; anything else shows as '?'.
std::optional<std::string> SerialText(const wchar_t *serial) {
  if (serial == nullptr || *serial == L'\0') return std::nullopt;
  std::string text;
  for (; *serial != L'\0'; ++serial) {
    text += *serial > 0x20 && *serial < 0x7F ? static_cast<char>(*serial) : '?';
  }
  return text;
}

}  // namespace

std::vector<BootloaderEntry> ListBootloaderDevices(const HidApi &hid, const AppModeDevice &ports) {
  std::vector<BootloaderEntry> entries;
  hid_device_info *list = hid.Enumerate(kOstrelVendorId, 0);
  for (const hid_device_info *d = list; d != nullptr; d = d->next) {
    for (const OstrelModel &model : kOstrelModels) {
      if (d->product_id != model.bootloaderProductId) continue;
      const std::string path = d->path != nullptr ? d->path : "";
      entries.push_back({path, d->vendor_id, d->product_id, ports.LocationOf(path).value_or(path),
                         SerialText(d->serial_number)});
    }
  }
  if (list != nullptr) hid.FreeEnumeration(list);
  return entries;
}

std::string_view ModelName(uint16_t productId) {
  for (const OstrelModel &model : kOstrelModels) {
    if (productId == model.appProductId || productId == model.bootloaderProductId) {
      return model.name;
    }
  }
  return "?";
}

void PrintDeviceList(std::ostream &out, const std::vector<AppModeEntry> &apps,
                     const std::vector<BootloaderEntry> &bootloaders) {
  for (const AppModeEntry &d : apps) {
    out << "application  " << UsbId(d.vendorId, d.productId) << "  " << ModelName(d.productId)
        << "  at " << d.location << "  firmware "
        << (d.version ? VersionText(*d.version) : std::string("unknown"));
    if (d.serial) out << "  serial " << *d.serial;
    out << '\n';
  }
  for (const BootloaderEntry &d : bootloaders) {
    out << "bootloader   " << UsbId(d.vendorId, d.productId) << "  " << ModelName(d.productId)
        << "  at " << d.port;
    if (d.port != d.path) out << "  " << d.path;
    if (d.serial) out << "  serial " << *d.serial;
    out << '\n';
  }
}

void PrintDeviceListJson(std::ostream &out, const std::vector<AppModeEntry> &apps,
                         const std::vector<BootloaderEntry> &bootloaders) {
  for (const AppModeEntry &d : apps) {
    nlohmann::json json{
        {"event", "device"},         {"mode", "application"},           {"vendor_id", d.vendorId},
        {"product_id", d.productId}, {"model", ModelName(d.productId)}, {"location", d.location},
        {"port", d.location}};
    if (d.version) {
      json["version"] = *d.version;
      json["firmware"] = VersionText(*d.version);
    }
    if (d.serial) json["serial"] = *d.serial;
    out << JsonLine(json) << '\n';
  }
  for (const BootloaderEntry &d : bootloaders) {
    nlohmann::json json{{"event", "device"},
                        {"mode", "bootloader"},
                        {"vendor_id", d.vendorId},
                        {"product_id", d.productId},
                        {"model", ModelName(d.productId)},
                        {"path", d.path},
                        {"port", d.port}};
    if (d.serial) json["serial"] = *d.serial;
    out << JsonLine(json) << '\n';
  }
}

}  // namespace tarnwick::flash
