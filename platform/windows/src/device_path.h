#pragma once
// Finding a supported device in application mode among the present USB device
// interfaces (SetupAPI).

#include <array>
#include <cstdint>
#include <string_view>

namespace tarnwick::windows {

inline constexpr size_t kDevicePathCapacity = 260;
using DevicePath = std::array<wchar_t, kDevicePathCapacity>;

// Search statuses, as the monitor stores them.
inline constexpr int32_t kNoDeviceFound = -1;
inline constexpr int32_t kDevicePathTooLong = static_cast<int32_t>(0x8007007Au);

// A device-interface path holding one of the identity table's match strings
// (case-sensitive).
bool IsAppModeDevicePath(std::wstring_view path);

// Copies path into out with StringCchCopyW: 0, or kDevicePathTooLong with the
// path cut after 259 characters.
int32_t CopyDevicePath(std::wstring_view path, DevicePath &out);

// The first present USB device interface whose path matches, copied into out:
// 0, kDevicePathTooLong, or kNoDeviceFound (also when SetupAPI has no list).
int32_t FindAppModeDevicePath(DevicePath &out);

}  // namespace tarnwick::windows
