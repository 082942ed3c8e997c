#pragma once
// Finding a supported device in application mode among the present USB device
// interfaces (SetupAPI).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
// product IDs (case-sensitive).
bool IsAppModeDevicePath(std::wstring_view path);

// Copies path into out with StringCchCopyW: 0, or kDevicePathTooLong with the
// path cut after 259 characters.
int32_t CopyDevicePath(std::wstring_view path, DevicePath &out);

// The first present USB device interface whose path matches, copied into out:
// 0, kDevicePathTooLong, or kNoDeviceFound (also when SetupAPI has no list).
int32_t FindAppModeDevicePath(const WindowsUsbApi &api, DevicePath &out);

}  // namespace tarnwick::windows
