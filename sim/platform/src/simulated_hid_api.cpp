/*
 * Answers hidapi calls from the bus's devices in bootloader mode. OpenPath turns a path from
 * Enumerate into a Handle, which travels as an opaque hid_device pointer through reads, writes and
 * Error until Close deletes it. Reads and writes first check that the handle is still alive, and a
 * failure leaves its text in the handle for Error. Lists are allocated here with new, so they must
 * go back to FreeEnumeration.
 */
#include <tarnwick/sim/simulated_hid_api.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace tarnwick::sim {
namespace {

// What a hid_device* points to: the device and the incarnation it was opened
// in; after a restart the handle is dead, like a real one after a re-plug.
struct Handle {
  SimulatedDevice *device;
  uint32_t generation;
  std::wstring error;
};

// A hid_device is never looked into, here or by callers of hidapi, so the pointer can carry a
// Handle. It must come from OpenPath.
Handle *AsHandle(hid_device *device) { return reinterpret_cast<Handle *>(device); }

// On failure the given text replaces the handle's error; on success an earlier text stays.
bool Alive(Handle *h, const wchar_t *failure) {
  if (h->device->Generation() == h->generation && h->device->CurrentMode() == Mode::Bootloader)
    return true;
  h->error = failure;
  return false;
}

hid_device_info *NewInfo(size_t index, SimulatedDevice &device) {
  std::string path = "sim:" + std::to_string(index);
  // The braces zero the fields not set below, among them next, which ends the list.
  auto *info = new hid_device_info{};
  info->path = new char[path.size() + 1];
  std::memcpy(info->path, path.c_str(), path.size() + 1);
  info->vendor_id = kOstrelVendorId;
  info->product_id = device.ProductId();
  info->bus_type = HID_API_BUS_USB;
  const std::string serial = SimulatedSerial(index);
  info->serial_number = new wchar_t[serial.size() + 1];
  std::copy(serial.begin(), serial.end(), info->serial_number);
  info->serial_number[serial.size()] = L'\0';
  return info;
}

}  // namespace

hid_device_info *SimulatedHidApi::Enumerate(unsigned short vendorId,
                                            unsigned short productId) const {
  hid_device_info *head = nullptr;
  // tail points at the link to fill next, so entries keep the bus order and the first needs no
  // case of its own.
  hid_device_info **tail = &head;
  std::vector<SimulatedDevice *> devices = bus_.Devices();
  for (size_t i = 0; i < devices.size(); ++i) {
    SimulatedDevice &d = *devices[i];
    // Comes before the ID filter, so the search counts for devices that the filter leaves out too.
    if (d.Enumerate() != Mode::Bootloader) continue;
    // An ID of 0 matches any device, as in hidapi.
    if ((vendorId != 0 && vendorId != kOstrelVendorId) ||
        (productId != 0 && productId != d.ProductId()))
      continue;
    *tail = NewInfo(i, d);
    tail = &(*tail)->next;
  }
  return head;
}

void SimulatedHidApi::FreeEnumeration(hid_device_info *devices) const {
  while (devices) {
    // Read before the delete, after which the entry can no longer be used.
    hid_device_info *next = devices->next;
    delete[] devices->path;
    delete[] devices->serial_number;
    delete devices;
    devices = next;
  }
}

hid_device *SimulatedHidApi::OpenPath(const char *path) const {
  size_t index = 0;
  int consumed = 0;
  // The path must end where the number does: "sim:2a" is refused, not opened as sim:2.
  if (!path || std::sscanf(path, "sim:%zu%n", &index, &consumed) != 1 || path[consumed] != '\0')
    return nullptr;
  SimulatedDevice *device = bus_.Device(index);
  if (!device || device->CurrentMode() != Mode::Bootloader) return nullptr;
  return reinterpret_cast<hid_device *>(new Handle{device, device->Generation(), L"Success"});
}

int SimulatedHidApi::ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                                 int /*milliseconds*/) const {
  if (!device) return -1;
  Handle *h = AsHandle(device);
  if (!Alive(h, L"device disconnected")) return -1;
  std::array<uint8_t, kReportSize> report{};
  int r = h->device->Read(report);
  if (r < 0) {
    h->error = L"read failed";
    return -1;
  }
  if (r == 0) return 0;  // nothing pending: a timeout, returned at once
  // A shorter buffer gets the first length bytes, and the rest of the report is dropped.
  size_t n = std::min(length, report.size());
  std::copy_n(report.begin(), n, data);
  return static_cast<int>(n);
}

int SimulatedHidApi::Write(hid_device *device, const unsigned char *data, size_t length) const {
  if (!device) return -1;
  Handle *h = AsHandle(device);
  if (!Alive(h, L"device disconnected")) return -1;
  // length includes the report ID, hence the + 1. The limit also keeps the copy below within
  // report.
  if (!data || length < 1 || length > kReportSize + 1 || data[0] != 0) {
    h->error = L"bad output report";
    return -1;
  }
  // The device gets a whole report: hidapi pads a short one with zeros.
  std::array<uint8_t, kReportSize> report{};
  std::copy_n(data + 1, length - 1, report.begin());
  if (!h->device->Write(report)) {
    h->error = L"write failed";
    return -1;
  }
  return static_cast<int>(length);
}

const wchar_t *SimulatedHidApi::Error(hid_device *device) const {
  if (!device) return L"no device";
  // The text belongs to the handle: it is valid until the next failure changes it or Close deletes
  // it.
  return AsHandle(device)->error.c_str();
}

void SimulatedHidApi::Close(hid_device *device) const { delete AsHandle(device); }

}  // namespace tarnwick::sim
