#pragma once
// The descriptors the simulated device shows on the bus in each of its modes.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace tarnwick::usbredir {

using Bytes = std::vector<uint8_t>;

struct DescriptorSet {
  Bytes device;                      // 18 bytes
  Bytes configuration;               // the whole configuration, interfaces and endpoints included
  std::map<uint8_t, Bytes> strings;  // by index; 0 is the language list
  Bytes hidReport;                   // empty without a HID interface
  Bytes hidClass;                    // the 9-byte HID class descriptor, empty without one
};

// Application mode: the model's own device descriptor, one vendor-class
// interface without endpoints besides ep0.
DescriptorSet ApplicationDescriptors(std::span<const uint8_t, 18> deviceDescriptor);

// Bootloader mode: a HID device with one 64-byte input and output report, no
// report IDs, on interrupt endpoints 0x81 and 0x01.
DescriptorSet BootloaderDescriptors(uint16_t vendorId, uint16_t productId);

inline constexpr uint8_t kInterruptIn = 0x81;
inline constexpr uint8_t kInterruptOut = 0x01;
inline constexpr uint16_t kReportSize = 64;

// What a configuration descriptor declares, as the usbredir link announces it.
struct InterfaceInfo {
  uint8_t number, interfaceClass, subclass, protocol;
};
struct EndpointInfo {
  uint8_t address, type, interval;
  uint16_t maxPacketSize;
};
struct ConfigurationLayout {
  std::vector<InterfaceInfo> interfaces;
  std::vector<EndpointInfo> endpoints;
};

// Walks the descriptors of a configuration; stops at the first malformed one.
ConfigurationLayout ParseConfiguration(std::span<const uint8_t> configuration);

}  // namespace tarnwick::usbredir
