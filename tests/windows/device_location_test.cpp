/*
 * Checks how a device's place in the USB tree is found from an interface path, so that a device
 * can be recognised after it changes to its bootloader. The text rule that cuts an interface's
 * part off a location comes first, then the lookups over a simulated bus, and last the system's
 * own calls with names that do not exist. A lookup that fails gives nullopt.
 */
#include "tarnwick/windows/device_location.h"

#include <gtest/gtest.h>

#include <tarnwick/sim/simulated_bus.h>

#include "simulated_windows_usb_api.h"
#include "tarnwick/windows/system_windows_usb_api.h"

namespace tarnwick::windows {
namespace {

TEST(DeviceLocationTest, AnInterfaceOfACompositeDeviceSitsWhereItsDeviceDoes) {
  // Only a complete #USBMI(n) at the very end is cut; one without its closing bracket stays.
  const struct {
    const wchar_t *location;
    const wchar_t *device;
  } cases[] = {
      {L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USBMI(0)",
       L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)"},
      {L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)",
       L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)"},
      {L"X#USBMI(0)#USB(1)", L"X#USBMI(0)#USB(1)"},  // a hub behind an interface: left whole
      {L"#USBMI(1", L"#USBMI(1"},
      {L"", L""},
  };
  for (const auto &c : cases) EXPECT_EQ(DeviceOfInterfaceLocation(c.location), c.device);
}

TEST(DeviceLocationTest, ABootloaderSitsWhereItsDeviceDidInApplicationMode) {
  sim::SimulatedBus bus;
  bus.Add();
  sim::DeviceConfig inBootloader;
  inBootloader.startInBootloader = true;
  bus.Add(inBootloader);
  SimulatedWindowsUsbApi api(bus);
  api.SetLocation(1, L"PCIROOT(0)#PCI(0800)#PCI(0003)#USBROOT(0)#USB(4)");

  EXPECT_EQ(UsbDeviceLocation(api, SimulatedWindowsUsbApi::PathOf(0x0019, 0)),
            SimulatedWindowsUsbApi::LocationOf(0));
  EXPECT_EQ(HidDeviceLocation(api, L"sim:1"), L"PCIROOT(0)#PCI(0800)#PCI(0003)#USBROOT(0)#USB(4)");
  EXPECT_EQ(HidDeviceLocation(api, L"sim:0"), std::nullopt)
      << "no HID interface in application mode";
  EXPECT_EQ(HidDeviceLocation(api, L"sim:7"), std::nullopt);
  // The same path was resolved above, so only the failing location call can make this nullopt.
  api.Fail(SimulatedWindowsUsbApi::Call::LocationPaths, CR_NO_SUCH_VALUE);
  EXPECT_EQ(HidDeviceLocation(api, L"sim:1"), std::nullopt);
}

TEST(DeviceLocationTest, TheSystemsCallsFindNoPlaceForAnInterfaceThatIsNotThere) {
  const SystemWindowsUsbApi api;
  const std::wstring missing =
      L"\\\\?\\hid#vid_7c2e&pid_001a#0&0&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  EXPECT_EQ(UsbDeviceLocation(api, missing), std::nullopt);
  EXPECT_EQ(HidDeviceLocation(api, missing), std::nullopt);
  // The call takes a non-const string, hence the cast on the literal.
  DEVINST node = 0;
  EXPECT_NE(api.LocateDevNode(&node, const_cast<wchar_t *>(L"USB\\VID_7C2E&PID_0019\\NONE"), 0),
            CR_SUCCESS);
}

}  // namespace
}  // namespace tarnwick::windows
