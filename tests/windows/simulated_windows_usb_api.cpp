/*
 * Answers SetupAPI, configuration manager, file and WinUSB calls from a simulated bus, with no
 * hardware involved. A caller lists the devices, opens a path, turns the file handle into a WinUSB
 * interface and sends requests through it; each step looks up the handle made by an earlier one. A
 * handle is the address of a record held in a table here, and an unknown one is refused. mutex_
 * guards the tables, overrides, faults and counts; notifyMutex_ guards the notifications and is
 * the outer lock when both are held.
 */
#include "simulated_windows_usb_api.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <span>

// clang-format off
#include <initguid.h>
#include <devpkey.h>
// clang-format on

#include <tarnwick/device/ostrel_usb.h>

namespace tarnwick::windows {
namespace {

using sim::Mode;

// GUID_DEVINTERFACE_USB_DEVICE, the only class the device class asks for.
constexpr GUID kUsbDeviceInterface{
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// Kept per thread, as Windows keeps GetLastError, so a failure on one thread does not overwrite
// the error another is about to read. A successful call leaves the old value in place.
thread_local DWORD lastError = 0;

// Returns FALSE so that a BOOL call can fail in one statement. Calls that return a handle ignore
// the result and return INVALID_HANDLE_VALUE themselves.
BOOL Failure(DWORD error) {
  lastError = error;
  return FALSE;
}

bool SameGuid(const GUID *guid) {
  return guid != nullptr && std::memcmp(guid, &kUsbDeviceInterface, sizeof(GUID)) == 0;
}

// Windows compares device paths without regard to case.
bool SamePath(std::wstring_view a, std::wstring_view b) {
  // Both ends are given, so paths of different length compare unequal and neither is read past its
  // end.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
    return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
  });
}

// Device nodes: each device's USB node, and its HID node in bootloader mode.
DEVINST UsbNode(size_t device) { return static_cast<DEVINST>(device * 2 + 1); }
// Device 0 has nodes 1 and 2, device 1 has nodes 3 and 4: USB nodes are odd and HID nodes even.
// (node - 1) / 2 gives the device back for both, and 0 is never a node.
DEVINST HidNode(size_t device) { return static_cast<DEVINST>(device * 2 + 2); }

// A value of characters, or CR_BUFFER_SMALL with the size it needs.
CONFIGRET Answer(std::wstring_view value, PVOID buffer, PULONG size) {
  // Counted in bytes, and the value must bring its own terminators: WinUSB with its null is 7
  // characters, so 14 bytes.
  const auto needed = static_cast<ULONG>(value.size() * sizeof(wchar_t));
  // size is both input and output, so the caller's room has to be read before the needed size
  // replaces it.
  const ULONG room = *size;
  *size = needed;
  if (buffer == nullptr || room < needed) return CR_BUFFER_SMALL;
  std::wmemcpy(static_cast<wchar_t *>(buffer), value.data(), value.size());
  return CR_SUCCESS;
}

// Counted from the offset of DevicePath, since sizeof the structure already holds one character
// and perhaps padding. A path of 10 characters needs 4 + 11 * 2 = 26 bytes.
DWORD DetailSizeOf(const std::wstring &path) {
  return static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                            (path.size() + 1) * sizeof(wchar_t));
}

}  // namespace

// The listener holds this object's address, so it must be gone before the object is. When nothing
// was ever registered, the bus's listener is not this object's and is left alone.
SimulatedWindowsUsbApi::~SimulatedWindowsUsbApi() {
  if (listening_) bus_.SetChangeListener(nullptr);
}

CONFIGRET SimulatedWindowsUsbApi::RegisterNotification(PCM_NOTIFY_FILTER filter, PVOID context,
                                                       PCM_NOTIFY_CALLBACK callback,
                                                       PHCMNOTIFICATION notification) const {
  {
    // This block releases mutex_ before notifyMutex_ is taken below. UnregisterNotification takes
    // them the other way round, so holding both here could deadlock.
    std::lock_guard lock(mutex_);
    if (Faulted(Call::RegisterNotification, kEveryDevice)) return CR_FAILURE;
  }
  if (filter == nullptr || callback == nullptr || notification == nullptr) {
    return CR_INVALID_POINTER;
  }
  // Never under notifyMutex_: the bus calls Notify under its listener's lock.
  if (!listening_.exchange(true)) bus_.SetChangeListener([this] { Notify(); });
  std::lock_guard lock(notifyMutex_);
  // The record's address serves as the handle, the map key and what Notify passes to the callback.
  // The heap allocation keeps that address fixed while the map changes.
  auto made = std::make_unique<Notification>(Notification{context, callback});
  *notification = reinterpret_cast<HCMNOTIFICATION>(made.get());
  // std::move is only a cast here: the key is read before the assignment empties the pointer.
  notifications_[made.get()] = std::move(made);
  return CR_SUCCESS;
}

CONFIGRET SimulatedWindowsUsbApi::UnregisterNotification(HCMNOTIFICATION notification) const {
  // Under the lock Notify holds, so no callback of it runs once this returns.
  std::lock_guard lock(notifyMutex_);
  if (notifications_.erase(notification) == 0) {
    // mutex_ is taken inside notifyMutex_, so no code may take notifyMutex_ while it holds mutex_.
    std::lock_guard counting(mutex_);
    ++counts_.unknownHandles;
    return CR_INVALID_DATA;
  }
  return CR_SUCCESS;
}

// Whatever changed on the bus, the callbacks are told of an arrival with no event data, so they
// can only take it as a cue to look again. mutex_ is not held here, which lets a callback call the
// listing functions.
void SimulatedWindowsUsbApi::Notify() const {
  std::lock_guard lock(notifyMutex_);
  for (const auto &[handle, notification] : notifications_) {
    notification->callback(reinterpret_cast<HCMNOTIFICATION>(handle), notification->context,
                           CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL, nullptr, 0);
  }
}

// A fault is not used up by the call it fails: it stays until ClearFaults, and the earliest
// matching one wins. For calls that return a CONFIGRET, error shows only in LastError, because
// their return code is fixed at the place of the fault.
void SimulatedWindowsUsbApi::Fail(Call call, DWORD error, size_t device) {
  std::lock_guard lock(mutex_);
  faults_.push_back({call, error, device});
}

void SimulatedWindowsUsbApi::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

// Replaces the default path both in new lists and when a file is opened, so the default no longer
// opens this device. Lists already made keep the path they copied.
void SimulatedWindowsUsbApi::SetPath(size_t device, std::wstring path) {
  std::lock_guard lock(mutex_);
  paths_[device] = std::move(path);
}

// Builds the path from the product id and the device index: product 0x00AB as device 2 gives
// pid_00ab and sim2. A device that changes its product id therefore changes its default path too.
std::wstring SimulatedWindowsUsbApi::PathOf(uint16_t productId, size_t device) {
  wchar_t path[128];
  std::swprintf(path, 128,
                L"\\\\?\\usb#vid_%04x&pid_%04x#sim%u#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
                unsigned{kOstrelVendorId}, unsigned{productId}, static_cast<unsigned>(device));
  return path;
}

// Replaces only the first of the two location strings; the ACPI form is still added after it.
void SimulatedWindowsUsbApi::SetLocation(size_t device, std::wstring location) {
  std::lock_guard lock(mutex_);
  locations_[device] = std::move(location);
}

// Ports count from 1, so device 0 sits at USB(1) and device 1 at USB(2).
std::wstring SimulatedWindowsUsbApi::LocationOf(size_t device) {
  return L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(" + std::to_wstring(device + 1) + L")";
}

// Overrides the service in every mode, not just the current one. An empty name makes the property
// missing rather than empty.
void SimulatedWindowsUsbApi::SetService(size_t device, std::wstring service) {
  std::lock_guard lock(mutex_);
  services_[device] = std::move(service);
}

void SimulatedWindowsUsbApi::SetProblem(size_t device, ULONG problem) {
  std::lock_guard lock(mutex_);
  problems_[device] = problem;
}

// A copy taken under the lock, so the numbers belong together. Comparing made with destroyed, or
// opened with closed, shows handles that were left open.
SimulatedWindowsUsbApi::Counts SimulatedWindowsUsbApi::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

std::vector<std::array<uint8_t, 8>> SimulatedWindowsUsbApi::controlTransfers() const {
  std::lock_guard lock(mutex_);
  return controlTransfers_;
}

// The caller holds mutex_. A match also sets lastError, so the caller only has to return its
// failure value.
bool SimulatedWindowsUsbApi::Faulted(Call call, size_t device) const {
  for (const Fault &f : faults_) {
    // A list is of every device, so a fault on any one of them fails it.
    if (f.call == call &&
        (f.device == kEveryDevice || device == kEveryDevice || f.device == device)) {
      lastError = f.error;
      return true;
    }
  }
  return false;
}

// The caller holds mutex_, as for each method here whose name ends in Locked.
std::wstring SimulatedWindowsUsbApi::PathLocked(size_t device, uint16_t productId) const {
  const auto set = paths_.find(device);
  return set != paths_.end() ? set->second : PathOf(productId, device);
}

// Returns kEveryDevice to mean that the node is no present USB node. Node 3 gives device 1; node 4
// is that device's HID node and gives kEveryDevice. The id is checked first because it is empty
// for node 0, for which node - 1 would wrap around.
size_t SimulatedWindowsUsbApi::UsbDeviceLocked(DEVINST node) const {
  if (InstanceIdLocked(node).empty()) return kEveryDevice;
  const size_t index = (node - 1) / 2;
  return node == UsbNode(index) ? index : kEveryDevice;
}

// An empty id means that the node does not exist now, and the other methods use it as their test
// for that. The answer follows the device's current mode, so a HID node comes and goes with the
// bootloader.
std::wstring SimulatedWindowsUsbApi::InstanceIdLocked(DEVINST node) const {
  if (node == 0) return {};
  const size_t index = (node - 1) / 2;
  const sim::SimulatedDevice *d = bus_.Device(index);
  if (d == nullptr || d->CurrentMode() == Mode::Absent) return {};
  const bool hid = node == HidNode(index);
  if (hid && d->CurrentMode() != Mode::Bootloader) return {};
  wchar_t id[MAX_DEVICE_ID_LEN];
  // For device 1 the USB id ends in SIM1 and the HID id in 7&SIM1&0&0000, so the two never match
  // each other.
  std::swprintf(id, MAX_DEVICE_ID_LEN, L"%ls\\VID_%04X&PID_%04X\\%ls%u%ls", hid ? L"HID" : L"USB",
                unsigned{kOstrelVendorId}, unsigned{d->ProductId()}, hid ? L"7&SIM" : L"SIM",
                static_cast<unsigned>(index), hid ? L"&0&0000" : L"");
  return id;
}

HDEVINFO SimulatedWindowsUsbApi::GetClassDevs(const GUID *classGuid, PCWSTR enumerator, HWND parent,
                                              DWORD flags) const {
  std::lock_guard lock(mutex_);
  // Exactly two forms of the call are accepted: present interfaces of the USB device class, or
  // present devices of the USB enumerator. Any other mix of arguments fails, so a changed flag in
  // the caller shows at once. Both forms build the same list.
  const bool interfaces = SameGuid(classGuid) && enumerator == nullptr &&
                          flags == (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  const bool allClasses = classGuid == nullptr && enumerator != nullptr &&
                          std::wstring_view(enumerator) == L"USB" &&
                          flags == (DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if ((!interfaces && !allClasses) || parent != nullptr) {
    Failure(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (Faulted(Call::GetClassDevs, kEveryDevice)) return INVALID_HANDLE_VALUE;
  auto list = std::make_unique<std::vector<Listed>>();
  const std::vector<sim::SimulatedDevice *> devices = bus_.Devices();
  for (size_t i = 0; i < devices.size(); ++i) {
    // One enumeration per search attempt, as the device model counts them.
    if (devices[i]->Enumerate() == Mode::Absent) continue;
    // The index and path are a snapshot. A device that leaves later stays in this list, and the
    // later calls find out that it has gone.
    list->push_back({i, PathLocked(i, devices[i]->ProductId())});
  }
  // Moving the unique_ptr into the map does not move the vector, so this address remains valid as
  // the handle until the list is destroyed.
  void *handle = list.get();
  lists_.emplace(handle, std::move(list));
  ++counts_.listsMade;
  return handle;
}

BOOL SimulatedWindowsUsbApi::EnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo,
                                                  const GUID *interfaceGuid, DWORD index,
                                                  PSP_DEVICE_INTERFACE_DATA interfaceData) const {
  std::lock_guard lock(mutex_);
  const auto list = lists_.find(set);
  if (list == lists_.end()) return Failure(ERROR_INVALID_HANDLE);
  // cbSize must be set by the caller beforehand, as the real call demands.
  if (deviceInfo != nullptr || !SameGuid(interfaceGuid) || interfaceData == nullptr ||
      interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    return Failure(ERROR_INVALID_PARAMETER);
  }
  // Checked before the faults, because a fault belongs to a device and past the end there is none.
  // This error is how the caller's loop learns that the list is finished.
  if (index >= list->second->size()) return Failure(ERROR_NO_MORE_ITEMS);
  if (Faulted(Call::EnumDeviceInterfaces, (*list->second)[index].device)) return FALSE;
  interfaceData->InterfaceClassGuid = kUsbDeviceInterface;
  interfaceData->Flags = SPINT_ACTIVE;
  interfaceData->Reserved = index;  // which entry the detail calls ask about
  return TRUE;
}

BOOL SimulatedWindowsUsbApi::GetDeviceInterfaceDetail(HDEVINFO set,
                                                      PSP_DEVICE_INTERFACE_DATA interfaceData,
                                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                                      DWORD detailSize, PDWORD requiredSize,
                                                      PSP_DEVINFO_DATA deviceInfo) const {
  std::lock_guard lock(mutex_);
  const auto list = lists_.find(set);
  if (list == lists_.end()) return Failure(ERROR_INVALID_HANDLE);
  if (interfaceData == nullptr || interfaceData->Reserved >= list->second->size()) {
    return Failure(ERROR_INVALID_PARAMETER);
  }
  const Listed &entry = (*list->second)[interfaceData->Reserved];
  const DWORD needed = DetailSizeOf(entry.path);
  // The first of two calls: without a buffer it reports the size and still fails, with
  // ERROR_INSUFFICIENT_BUFFER. It has a fault of its own, so either call can be made to fail
  // alone.
  if (detail == nullptr) {
    if (Faulted(Call::DetailSize, entry.device)) return FALSE;
    if (requiredSize != nullptr) *requiredSize = needed;
    return Failure(ERROR_INSUFFICIENT_BUFFER);
  }
  if (Faulted(Call::Detail, entry.device)) return FALSE;
  // cbSize is the size of the fixed structure, not of the larger buffer allocated for the path;
  // that one comes in detailSize.
  if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
    return Failure(ERROR_INVALID_USER_BUFFER);
  }
  if (detailSize < needed) return Failure(ERROR_INSUFFICIENT_BUFFER);
  // Only the size of deviceInfo is checked. Its DevInst is not written here; EnumDeviceInfo is the
  // call that gives nodes.
  if (deviceInfo != nullptr && deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA)) {
    return Failure(ERROR_INVALID_USER_BUFFER);
  }
  std::wmemcpy(detail->DevicePath, entry.path.c_str(), entry.path.size() + 1);
  if (requiredSize != nullptr) *requiredSize = needed;
  return TRUE;
}

BOOL SimulatedWindowsUsbApi::EnumDeviceInfo(HDEVINFO set, DWORD index,
                                            PSP_DEVINFO_DATA deviceInfo) const {
  std::lock_guard lock(mutex_);
  const auto list = lists_.find(set);
  if (list == lists_.end()) return Failure(ERROR_INVALID_HANDLE);
  if (deviceInfo == nullptr || deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA)) {
    return Failure(ERROR_INVALID_USER_BUFFER);
  }
  if (index >= list->second->size()) return Failure(ERROR_NO_MORE_ITEMS);
  // index counts list entries, not devices, since absent devices are left out. With device 0
  // absent and device 1 present, index 0 gives node 3.
  deviceInfo->DevInst = UsbNode((*list->second)[index].device);
  deviceInfo->Reserved = index;
  return TRUE;
}

BOOL SimulatedWindowsUsbApi::GetDeviceInstanceId(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo,
                                                 PWSTR instanceId, DWORD size,
                                                 PDWORD requiredSize) const {
  std::lock_guard lock(mutex_);
  if (lists_.find(set) == lists_.end()) return Failure(ERROR_INVALID_HANDLE);
  if (deviceInfo == nullptr || deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA)) {
    return Failure(ERROR_INVALID_USER_BUFFER);
  }
  // Looked up at the time of the call, so a device that left after it was listed fails here
  // although the list still names it.
  const std::wstring id = InstanceIdLocked(deviceInfo->DevInst);
  if (id.empty()) return Failure(ERROR_NO_SUCH_DEVINST);
  // Counted in characters with the null, not in bytes, and set before the room is checked so that
  // a failed call still tells the caller what to allocate.
  if (requiredSize != nullptr) *requiredSize = static_cast<DWORD>(id.size() + 1);
  if (instanceId == nullptr || size < id.size() + 1) return Failure(ERROR_INSUFFICIENT_BUFFER);
  std::wmemcpy(instanceId, id.c_str(), id.size() + 1);
  return TRUE;
}

BOOL SimulatedWindowsUsbApi::DestroyDeviceInfoList(HDEVINFO set) const {
  std::lock_guard lock(mutex_);
  // Erasing frees the list. Destroying the same handle twice, or one never handed out, counts as
  // an unknown handle.
  if (lists_.erase(set) == 0) {
    ++counts_.unknownHandles;
    return Failure(ERROR_INVALID_HANDLE);
  }
  ++counts_.listsDestroyed;
  return TRUE;
}

HANDLE SimulatedWindowsUsbApi::CreateDeviceFile(PCWSTR path, DWORD access, DWORD shareMode,
                                                LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                                DWORD flags, HANDLE templateFile) const {
  std::lock_guard lock(mutex_);
  // The arguments must match exactly, so a caller that opens the device differently fails.
  // Overlapped access is required because WinUSB works only on a handle opened that way.
  if (path == nullptr || access != (GENERIC_READ | GENERIC_WRITE) ||
      shareMode != (FILE_SHARE_READ | FILE_SHARE_WRITE) || security != nullptr ||
      disposition != OPEN_EXISTING || (flags & FILE_FLAG_OVERLAPPED) == 0 ||
      templateFile != nullptr) {
    Failure(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::vector<sim::SimulatedDevice *> devices = bus_.Devices();
  for (size_t i = 0; i < devices.size(); ++i) {
    const sim::SimulatedDevice &d = *devices[i];
    if (d.CurrentMode() == Mode::Absent || !SamePath(path, PathLocked(i, d.ProductId()))) {
      continue;
    }
    // Checked once the path has matched, so a fault set for one device leaves the others able to
    // open.
    if (Faulted(Call::CreateDeviceFile, i)) return INVALID_HANDLE_VALUE;
    // The handle remembers the generation it was opened in. Once the device's generation differs,
    // WinUsbInitialize refuses the handle, even if the same device is present again.
    auto opened = std::make_unique<Opened>(Opened{i, d.Generation()});
    void *handle = opened.get();
    files_.emplace(handle, std::move(opened));
    ++counts_.filesOpened;
    return handle;
  }
  Failure(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

BOOL SimulatedWindowsUsbApi::CloseDeviceFile(HANDLE file) const {
  std::lock_guard lock(mutex_);
  // Closes the file only. An interface made from it has a record of its own and must still be
  // given to WinUsbFree.
  if (files_.erase(file) == 0) {
    ++counts_.unknownHandles;
    return Failure(ERROR_INVALID_HANDLE);
  }
  ++counts_.filesClosed;
  return TRUE;
}

BOOL SimulatedWindowsUsbApi::WinUsbInitialize(HANDLE file,
                                              PWINUSB_INTERFACE_HANDLE usbInterface) const {
  std::lock_guard lock(mutex_);
  const auto opened = files_.find(file);
  if (opened == files_.end() || usbInterface == nullptr) return Failure(ERROR_INVALID_HANDLE);
  const Opened at = *opened->second;
  if (Faulted(Call::WinUsbInitialize, at.device)) return FALSE;
  // Used without a null check: the index came from the bus when the file was opened, so the bus
  // must keep a device's place even while it is absent.
  const sim::SimulatedDevice *d = bus_.Device(at.device);
  // Only the application is bound to WinUSB; the bootloader is a HID device.
  if (d->Generation() != at.generation || d->CurrentMode() != Mode::Application) {
    return Failure(ERROR_NOT_SUPPORTED);
  }
  // A copy of the file's record, so the interface has a different address and therefore a handle
  // of its own.
  auto made = std::make_unique<Opened>(at);
  *usbInterface = made.get();
  interfaces_.emplace(made.get(), std::move(made));
  ++counts_.interfacesMade;
  return TRUE;
}

BOOL SimulatedWindowsUsbApi::WinUsbFree(WINUSB_INTERFACE_HANDLE usbInterface) const {
  std::lock_guard lock(mutex_);
  if (interfaces_.erase(usbInterface) == 0) {
    ++counts_.unknownHandles;
    return Failure(ERROR_INVALID_HANDLE);
  }
  ++counts_.interfacesFreed;
  return TRUE;
}

// The caller holds mutex_. Null stands for an unknown handle as well as for a device whose
// generation has changed, so callers that report these differently look in interfaces_ first.
sim::SimulatedDevice *SimulatedWindowsUsbApi::DeviceOf(WINUSB_INTERFACE_HANDLE usbInterface) const {
  const auto found = interfaces_.find(usbInterface);
  if (found == interfaces_.end()) return nullptr;
  sim::SimulatedDevice *d = bus_.Device(found->second->device);
  return d->Generation() == found->second->generation ? d : nullptr;
}

BOOL SimulatedWindowsUsbApi::WinUsbGetDescriptor(WINUSB_INTERFACE_HANDLE usbInterface, UCHAR type,
                                                 UCHAR index, USHORT languageId, PUCHAR buffer,
                                                 ULONG length, PULONG received) const {
  std::lock_guard lock(mutex_);
  const auto found = interfaces_.find(usbInterface);
  if (found == interfaces_.end()) return Failure(ERROR_INVALID_HANDLE);
  if (Faulted(Call::WinUsbGetDescriptor, found->second->device)) return FALSE;
  if (type != 1 || index != 0 || languageId != 0 || buffer == nullptr || received == nullptr) {
    return Failure(ERROR_INVALID_PARAMETER);
  }
  sim::SimulatedDevice *d = DeviceOf(usbInterface);
  std::array<uint8_t, 18> descriptor{};
  // A device that has gone and one that fails the read both end as -1, and so as
  // ERROR_DEVICE_NOT_CONNECTED.
  const int delivered = d != nullptr ? d->ReadDeviceDescriptor(descriptor) : -1;
  if (delivered < 0) return Failure(ERROR_DEVICE_NOT_CONNECTED);
  *received = std::min<ULONG>(length, static_cast<ULONG>(delivered));
  // A short buffer gets the start of the descriptor and no error: with 18 bytes delivered and a
  // length of 8, 8 are copied and reported.
  std::copy_n(descriptor.begin(), *received, buffer);
  return TRUE;
}

BOOL SimulatedWindowsUsbApi::WinUsbControlTransfer(WINUSB_INTERFACE_HANDLE usbInterface,
                                                   WINUSB_SETUP_PACKET setup, PUCHAR buffer,
                                                   ULONG length, PULONG transferred,
                                                   LPOVERLAPPED overlapped) const {
  std::lock_guard lock(mutex_);
  const auto found = interfaces_.find(usbInterface);
  if (found == interfaces_.end()) return Failure(ERROR_INVALID_HANDLE);
  if (Faulted(Call::WinUsbControlTransfer, found->second->device)) return FALSE;
  if (length != 0 || buffer != nullptr || overlapped != nullptr) {
    return Failure(ERROR_INVALID_PARAMETER);  // only requests without data are simulated
  }
  // The packed record is the 8 bytes on the wire (little-endian fields).
  static_assert(sizeof(WINUSB_SETUP_PACKET) == 8);
  std::array<uint8_t, 8> bytes{};
  // A Value of 0x0102 becomes the bytes 02 01 at positions 2 and 3.
  std::memcpy(bytes.data(), &setup, bytes.size());
  // Recorded before the device is looked up, so a request to a device that has gone is still seen
  // in controlTransfers. One stopped by a fault is not.
  controlTransfers_.push_back(bytes);
  sim::SimulatedDevice *d = DeviceOf(usbInterface);
  if (d == nullptr) return Failure(ERROR_DEVICE_NOT_CONNECTED);
  d->ControlRequest(bytes);
  if (transferred != nullptr) *transferred = 0;
  return TRUE;
}

CONFIGRET SimulatedWindowsUsbApi::GetDeviceInterfaceProperty(PCWSTR interfacePath,
                                                             const DEVPROPKEY *key,
                                                             DEVPROPTYPE *type, PBYTE buffer,
                                                             PULONG size, ULONG flags) const {
  std::lock_guard lock(mutex_);
  if (interfacePath == nullptr || key == nullptr || type == nullptr || size == nullptr) {
    return CR_INVALID_POINTER;
  }
  if (flags != 0) return CR_INVALID_FLAG;
  if (!IsEqualDevPropKey(*key, DEVPKEY_Device_InstanceId)) return CR_NO_SUCH_VALUE;
  const std::vector<sim::SimulatedDevice *> devices = bus_.Devices();
  for (size_t i = 0; i < devices.size(); ++i) {
    const sim::SimulatedDevice &d = *devices[i];
    DEVINST node = 0;
    // Two kinds of path are known: a USB interface path, compared without case, which leads to the
    // USB node, and sim: with the device index, compared exactly, which leads to the HID node and
    // only exists in bootloader mode.
    if (d.CurrentMode() != Mode::Absent && SamePath(interfacePath, PathLocked(i, d.ProductId()))) {
      node = UsbNode(i);
    } else if (d.CurrentMode() == Mode::Bootloader &&
               std::wstring_view(interfacePath) == L"sim:" + std::to_wstring(i)) {
      node = HidNode(i);
    } else {
      continue;
    }
    *type = DEVPROP_TYPE_STRING;
    const std::wstring id = InstanceIdLocked(node);
    // The extra character takes in the string's null, which Answer would otherwise neither count
    // nor copy.
    return Answer(std::wstring_view(id.c_str(), id.size() + 1), buffer, size);
  }
  return CR_NO_SUCH_DEVICE_INTERFACE;
}

CONFIGRET SimulatedWindowsUsbApi::LocateDevNode(PDEVINST node, DEVINSTID_W instanceId,
                                                ULONG flags) const {
  std::lock_guard lock(mutex_);
  if (node == nullptr || instanceId == nullptr) return CR_INVALID_POINTER;
  if (flags != CM_LOCATE_DEVNODE_NORMAL) return CR_INVALID_FLAG;
  for (size_t i = 0; i < bus_.Devices().size(); ++i) {
    for (const DEVINST candidate : {UsbNode(i), HidNode(i)}) {
      const std::wstring id = InstanceIdLocked(candidate);
      // Without the check for an empty id, an empty instanceId would match the first node that
      // does not exist.
      if (!id.empty() && SamePath(id, instanceId)) {
        *node = candidate;
        return CR_SUCCESS;
      }
    }
  }
  return CR_NO_SUCH_DEVNODE;
}

// Only a HID node has a parent here, the USB node of the same device: node 4 gives node 3.
CONFIGRET SimulatedWindowsUsbApi::GetParent(PDEVINST parent, DEVINST node, ULONG flags) const {
  std::lock_guard lock(mutex_);
  if (parent == nullptr) return CR_INVALID_POINTER;
  if (flags != 0) return CR_INVALID_FLAG;
  if (InstanceIdLocked(node).empty()) return CR_NO_SUCH_DEVNODE;
  // Above a USB node is its hub, which is not simulated.
  if (node % 2 != 0) return CR_NO_SUCH_DEVNODE;
  *parent = node - 1;
  return CR_SUCCESS;
}

CONFIGRET SimulatedWindowsUsbApi::GetDevNodeRegistryProperty(DEVINST node, ULONG property,
                                                             PULONG type, PVOID buffer,
                                                             PULONG length, ULONG flags) const {
  std::lock_guard lock(mutex_);
  if (length == nullptr) return CR_INVALID_POINTER;
  if (flags != 0) return CR_INVALID_FLAG;
  // Handed over before the node is checked, since ServiceLocked makes its own check and accepts
  // USB nodes only.
  if (property == CM_DRP_SERVICE) return ServiceLocked(node, type, buffer, length);
  if (property != CM_DRP_LOCATION_PATHS) return CR_INVALID_PROPERTY;
  if (InstanceIdLocked(node).empty()) return CR_NO_SUCH_DEVNODE;
  const size_t index = (node - 1) / 2;
  if (node != UsbNode(index)) return CR_NO_SUCH_VALUE;  // a HID node has none
  // A fault here looks like a device that has no location paths, not like a failed call.
  if (Faulted(Call::LocationPaths, index)) return CR_NO_SUCH_VALUE;
  const auto set = locations_.find(index);
  // Windows gives the ACPI form second, where the firmware names the port.
  std::wstring value = set != locations_.end() ? set->second : LocationOf(index);
  // The value is a list of strings: each ends in a null and one more null ends the list. The nulls
  // are appended as single characters, because appending a literal would stop at its null and add
  // nothing.
  value += L'\0';
  value +=
      L"ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#ACPI(RHUB)#ACPI(HS0" + std::to_wstring(index + 1) + L")";
  value += L'\0';
  value += L'\0';
  if (type != nullptr) *type = REG_MULTI_SZ;
  return Answer(value, buffer, length);
}

CONFIGRET SimulatedWindowsUsbApi::ServiceLocked(DEVINST node, PULONG type, PVOID buffer,
                                                PULONG length) const {
  // This rules out absent devices and HID nodes, so the device looked up below exists and is
  // present.
  const size_t index = UsbDeviceLocked(node);
  if (index == kEveryDevice) return CR_NO_SUCH_DEVNODE;
  const auto set = services_.find(index);
  const bool application = bus_.Device(index)->CurrentMode() == Mode::Application;
  // A service that was set wins; otherwise it follows the mode, WinUSB for the application and
  // HidUsb for the rest.
  const std::wstring service = set != services_.end() ? set->second
                               : application          ? L"WinUSB"
                                                      : L"HidUsb";
  if (service.empty()) return CR_NO_SUCH_VALUE;
  if (type != nullptr) *type = REG_SZ;
  return Answer(std::wstring_view(service.c_str(), service.size() + 1), buffer, length);
}

CONFIGRET SimulatedWindowsUsbApi::GetDevNodeStatus(PULONG status, PULONG problem, DEVINST node,
                                                   ULONG flags) const {
  std::lock_guard lock(mutex_);
  if (status == nullptr || problem == nullptr) return CR_INVALID_POINTER;
  if (flags != 0) return CR_INVALID_FLAG;
  if (InstanceIdLocked(node).empty()) return CR_NO_SUCH_DEVNODE;
  // For a HID node this looks up kEveryDevice, so a problem set on device 1 shows on node 3 and
  // not on node 4.
  const auto set = problems_.find(UsbDeviceLocked(node));
  *status = DN_DRIVER_LOADED | DN_STARTED;
  *problem = 0;
  // Having an entry is what marks the problem. The started and loaded flags are then replaced, not
  // added to.
  if (set != problems_.end()) {
    *status = DN_HAS_PROBLEM;
    *problem = set->second;
  }
  return CR_SUCCESS;
}

// Gives the error of the last failure on the calling thread, so it must be read on the thread that
// made the call and before that thread's next one.
DWORD SimulatedWindowsUsbApi::LastError() const { return lastError; }

}  // namespace tarnwick::windows
