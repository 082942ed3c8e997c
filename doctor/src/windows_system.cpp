// clang-format off
#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>
#include <initguid.h>
#include <usbiodef.h>
// clang-format on

#include <cctype>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/doctor/windows_doctor.h>

namespace tarnwick::doctor {
namespace {

std::string Narrow(const std::wstring &text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Returns an empty string when the property is missing or does not fit. The buffer starts zeroed
// and the call is told it is one wchar_t shorter, so the text stays terminated.
std::wstring Property(HDEVINFO set, SP_DEVINFO_DATA &info, DWORD property) {
  wchar_t buffer[512] = {};
  if (!SetupDiGetDeviceRegistryPropertyW(set, &info, property, nullptr,
                                         reinterpret_cast<PBYTE>(buffer), sizeof buffer - 2,
                                         nullptr)) {
    return {};
  }
  return buffer;
}

// "USB\VID_7C2E&PID_001A\5&..." : the IDs, or false for another kind of name.
bool IdsOf(const std::wstring &instance, uint16_t &vendor, uint16_t &product) {
  // %4x stores a whole unsigned, so the values are read into wide locals first; four hex digits
  // then fit uint16_t. The outputs stay untouched when the match fails.
  unsigned v = 0, p = 0;
  if (std::swscanf(instance.c_str(), L"USB\\VID_%4x&PID_%4x", &v, &p) != 2) return false;
  vendor = static_cast<uint16_t>(v);
  product = static_cast<uint16_t>(p);
  return true;
}

// Opened without sharing, a device another program holds fails with a sharing violation.
bool InUse(const std::wstring &instance) {
  // The instance ID as enumerator narrows the set to this one device. When the set, interface or
  // path cannot be had, the answer is false.
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USB_DEVICE, instance.c_str(), nullptr,
                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return false;
  bool inUse = false;
  SP_DEVICE_INTERFACE_DATA entry{};
  entry.cbSize = sizeof entry;
  if (SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USB_DEVICE, 0, &entry)) {
    alignas(SP_DEVICE_INTERFACE_DETAIL_DATA_W) unsigned char storage[2048] = {};
    auto *detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage);
    // cbSize takes the size of the fixed structure, not of the storage; SetupAPI refuses the call
    // otherwise. The path runs on past the structure into the rest of the storage.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (SetupDiGetDeviceInterfaceDetailW(set, &entry, detail, sizeof storage, nullptr,
                                         nullptr)) {
      HANDLE file = CreateFileW(detail->DevicePath, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        // GetLastError has to be read before another API call replaces it. Any other failure to
        // open, such as access denied, does not count as in use.
        inUse = GetLastError() == ERROR_SHARING_VIOLATION;
      } else {
        CloseHandle(file);
      }
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return inUse;
}

// The installer's package lands in the driver store as an oem*.inf that names our vendor ID.
bool DriverPackagePresent() {
  wchar_t windows[MAX_PATH] = {};
  if (GetWindowsDirectoryW(windows, MAX_PATH) == 0) return false;
  const std::wstring folder = std::wstring(windows) + L"\\INF\\";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"oem*.inf").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool present = false;
  // FindFirstFileW has already delivered the first name, so the body runs before FindNextFileW.
  // The result is overwritten on each pass, which is why the loop must stop at the first match.
  do {
    std::ifstream in(std::filesystem::path(folder + found.cFileName), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string narrow;  // INF files come in UTF-16 too: keep the ASCII bytes only
    for (char c : text) {
      // Dropping the zero bytes turns UTF-16 "V\0I\0D\0" into "VID", and upper case lets one
      // search match either spelling.
      if (c != 0) narrow += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    present = narrow.find("VID_7C2E") != std::string::npos;
  } while (!present && FindNextFileW(search, &found));
  FindClose(search);
  return present;
}

}  // namespace

Findings ExamineWindowsSystem() {
  std::vector<WindowsDevice> devices;
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (set != INVALID_HANDLE_VALUE) {
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    // SetupAPI fills the same info on each pass, so whatever is needed from it is copied into the
    // device before the next one.
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
      wchar_t instance[512] = {};
      if (!SetupDiGetDeviceInstanceIdW(set, &info, instance, 512, nullptr)) continue;
      WindowsDevice device;
      if (!IdsOf(instance, device.vendorId, device.productId)) continue;
      if (device.vendorId != kOstrelVendorId) continue;
      device.instanceId = Narrow(instance);
      device.location = Narrow(Property(set, info, SPDRP_LOCATION_INFORMATION));
      device.service = Narrow(Property(set, info, SPDRP_SERVICE));
      ULONG status = 0, problem = 0;
      // The problem number means something only while DN_HAS_PROBLEM is set; otherwise problemCode
      // stays unset, which the verdict takes as no problem.
      if (CM_Get_DevNode_Status(&status, &problem, info.DevInst, 0) == CR_SUCCESS &&
          (status & DN_HAS_PROBLEM) != 0) {
        device.problemCode = problem;
      }
      device.inUse = InUse(instance);
      devices.push_back(std::move(device));
    }
    SetupDiDestroyDeviceInfoList(set);
  }
  // Also reached when the device set could not be opened: the findings then list no device but
  // still tell whether the package is there.
  return JudgeWindowsDevices(devices, DriverPackagePresent());
}

}  // namespace tarnwick::doctor
