#pragma once
// Finding a supported device in application mode among the present USB device
// interfaces (SetupAPI).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::windows {

class WindowsUsbApi;

inline constexpr size_t kDevicePathCapacity = 260;
using DevicePath = std::array<wchar_t, kDevicePathCapacity>;

// Search statuses, as the monitor stores them.
inline constexpr int32_t kNoDeviceFound = -1;
inline constexpr int32_t kDevicePathTooLong = static_cast<int32_t>(0x8007007Au);

// How an application-mode identity appears in a device-interface path, in
// lower case: "vid_7c2e&pid_0019".
std::wstring AppModeMatchString(uint16_t productId);

// A device-interface path holding the match string of one of the application-mode
// product IDs, in any case: Windows does not say in which case it writes paths.
bool IsAppModeDevicePath(std::wstring_view path);

// Copies path into out with StringCchCopyW: 0, or kDevicePathTooLong with the
// path cut after 259 characters.
int32_t CopyDevicePath(std::wstring_view path, DevicePath &out);

// The paths of the present USB device interfaces that match, in enumeration
// order; none when SetupAPI has no list. An interface whose path cannot be read
// is left out.
std::vector<std::wstring> FindAppModeDevicePaths(const WindowsUsbApi &api);

}  // namespace tarnwick::windows
