#include "tarnwick/windows/system_windows_usb_api.h"

#include <gtest/gtest.h>

namespace tarnwick::windows {
namespace {

// Only calls that Wine carries out are made here: its WinUSB aborts the
// process on any call but WinUsb_Free.

TEST(SystemWindowsUsbApi, LoadsWinUsbFromSystem32WithItsFourFunctions) {
  const SystemWindowsUsbApi api;
  EXPECT_EQ(api.LoadError(), 0u);
  EXPECT_NE(GetModuleHandleW(L"winusb.dll"), nullptr);
}

TEST(SystemWindowsUsbApi, MissingDllOrFunctionFailsEveryWinUsbCallWithItsReason) {
  const struct {
    const wchar_t *dll;
    DWORD error;
  } cases[] = {
      {L"tarnwick-no-such-winusb.dll", ERROR_MOD_NOT_FOUND},
      {L"kernel32.dll", ERROR_PROC_NOT_FOUND},  // present, but holds no WinUsb_ function
  };
  for (const auto &c : cases) {
    const SystemWindowsUsbApi api(c.dll);
    EXPECT_EQ(api.LoadError(), c.error);
    WINUSB_INTERFACE_HANDLE usbInterface = nullptr;
    UCHAR buffer[18] = {};
    ULONG received = 0;
    SetLastError(0);
    EXPECT_FALSE(api.WinUsbInitialize(INVALID_HANDLE_VALUE, &usbInterface));
    EXPECT_EQ(api.LastError(), c.error);
    SetLastError(0);
    EXPECT_FALSE(api.WinUsbGetDescriptor(nullptr, 1, 0, 0, buffer, 18, &received));
    EXPECT_EQ(api.LastError(), c.error);
    SetLastError(0);
    EXPECT_FALSE(api.WinUsbControlTransfer(nullptr, {}, nullptr, 0, &received, nullptr));
    EXPECT_EQ(api.LastError(), c.error);
    SetLastError(0);
    EXPECT_FALSE(api.WinUsbFree(nullptr));
    EXPECT_EQ(api.LastError(), c.error);
  }
}

}  // namespace
}  // namespace tarnwick::windows
