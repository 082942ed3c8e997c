#pragma once
// Where a USB device sits on the bus, as Windows names the place: the first of
// its location paths, "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)". The
// same place in either mode, and after a restart or a re-plug into that port.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::windows {

class WindowsUsbApi;

// The place of the USB device with this interface (GUID_DEVINTERFACE_USB_DEVICE).
std::optional<std::wstring> UsbDeviceLocation(const WindowsUsbApi &api,
                                              const std::wstring &interfacePath);

// The place of the USB device above this HID interface (hidapi's path): its
// parent node, or for one interface of a composite device the device itself.
std::optional<std::wstring> HidDeviceLocation(const WindowsUsbApi &api,
                                              const std::wstring &hidPath);

// The place of a USB device's node (DEVINST, as from SetupDiEnumDeviceInfo).
std::optional<std::wstring> UsbNodeLocation(const WindowsUsbApi &api, unsigned long node);

// A USB interface's place ("...#USB(3)#USBMI(0)") as its device's; any other unchanged.
std::wstring_view DeviceOfInterfaceLocation(std::wstring_view location);

}  // namespace tarnwick::windows
