#include "tarnwick/windows/device_path.h"

#include "tarnwick/windows/system_windows_usb_api.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::windows {
namespace {

constexpr const wchar_t *kGuid = L"#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

std::wstring UsbPath(const std::wstring &identity) {
  return L"\\\\?\\usb#" + identity + L"#5&2c2e5d0a&0&3" + kGuid;
}

TEST(IsAppModeDevicePath, MatchesOnlyTheThreeIdentitiesInAnyCase) {
  const struct {
    std::wstring identity;
    bool matches;
  } cases[] = {
      {L"vid_7c2e&pid_0019", true},   // Lorvo
      {L"vid_7c2e&pid_001b", true},   // Tamble
      {L"vid_7c2e&pid_0025", true},   // Kestrin
      {L"VID_7C2E&PID_0019", true},   // Windows does not promise a case
      {L"vid_7c2e&pid_001B", true},   // one digit in upper case
      {L"VID_7C2E&PID_001A", false},  // Lorvo's bootloader, in upper case
      {L"vid_7c2e&pid_001a", false},  // Lorvo's bootloader
      {L"vid_1234&pid_0019", false},  // another vendor
      {L"vid_7c2e", false},           // no product ID
  };
  for (const auto &c : cases) {
    EXPECT_EQ(IsAppModeDevicePath(UsbPath(c.identity)), c.matches)
        << std::string(c.identity.begin(), c.identity.end());
  }
}

TEST(CopyDevicePath, CopiesAPathOf259CharactersWhole) {
  const std::wstring path(259, L'x');
  DevicePath out;
  out.fill(L'?');
  EXPECT_EQ(CopyDevicePath(path, out), 0);
  EXPECT_EQ(std::wstring(out.data()), path);
}

TEST(CopyDevicePath, CutsALongerPathAndSaysSo) {
  for (const size_t length : {260u, 261u, 1000u}) {
    const std::wstring path = UsbPath(L"vid_7c2e&pid_0019") + std::wstring(length, L'y');
    DevicePath out{};
    EXPECT_EQ(CopyDevicePath(path.substr(0, length), out), kDevicePathTooLong) << length;
    EXPECT_EQ(std::wstring(out.data()), path.substr(0, 259)) << length;
  }
  EXPECT_EQ(kDevicePathTooLong, static_cast<int32_t>(0x8007007Au));
}

TEST(FindAppModeDevicePaths, ListsOnlyMatchingPathsOfTheSystem) {
  // Under Wine no USB device is present; on a machine with a supported
  // device attached each path found must be one of ours.
  const SystemWindowsUsbApi api;
  for (const std::wstring &path : FindAppModeDevicePaths(api)) {
    EXPECT_TRUE(IsAppModeDevicePath(path));
  }
}

}  // namespace
}  // namespace tarnwick::windows
