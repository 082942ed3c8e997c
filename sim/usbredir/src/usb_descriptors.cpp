/*
 * Builds the descriptor bytes the device shows as an application and as a bootloader, and reads a
 * configuration descriptor back into interfaces and endpoints. The application set copies a device
 * descriptor it is given and adds one vendor interface without endpoints; the bootloader set is
 * built here in full, with its HID descriptors. Both join their parts behind a configuration
 * header that must state the length of the whole. ParseConfiguration needs only bytes, so it can
 * take the output of either builder.
 */
#include "tarnwick/usbredir/usb_descriptors.h"

#include <initializer_list>
#include <string_view>

namespace tarnwick::usbredir {
namespace {

constexpr uint8_t kDescDevice = 1, kDescConfiguration = 2, kDescString = 3, kDescInterface = 4,
                  kDescEndpoint = 5, kDescHid = 0x21, kDescHidReport = 0x22;

uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

// Widens each char to UTF-16LE by adding a zero byte, which holds for ASCII only. The length byte
// counts its two header bytes too: "Ostrel" gives 2 + 2 * 6 = 14. Text may have at most 126
// characters, or the length no longer fits its byte.
Bytes StringDescriptor(std::string_view text) {
  Bytes d{static_cast<uint8_t>(2 + 2 * text.size()), kDescString};
  for (char c : text) {
    d.push_back(static_cast<uint8_t>(c));
    d.push_back(0);
  }
  return d;
}

// totalLength counts these 9 bytes plus everything the caller appends. The last byte is in units
// of 2 mA, hence 50.
Bytes ConfigurationHeader(uint16_t totalLength) {
  // Bus powered, 100 mA, one interface.
  return {9, kDescConfiguration, Lo(totalLength), Hi(totalLength), 1, 1, 0, 0x80, 50};
}

std::map<uint8_t, Bytes> Strings(std::string_view product) {
  return {{0, {4, kDescString, 0x09, 0x04}},  // US English only
          {1, StringDescriptor("Ostrel")},
          {2, StringDescriptor(product)}};
}

// Vendor page 0xFF00: 64 bytes in, 64 bytes out, no report IDs.
const Bytes kHidReportDescriptor = {
    0x06, 0x00, 0xFF,  // Usage Page (vendor)
    0x09, 0x01,        // Usage 1
    0xA1, 0x01,        // Collection (Application)
    0x15, 0x00,        //   Logical Minimum 0
    0x26, 0xFF, 0x00,  //   Logical Maximum 255
    0x75, 0x08,        //   Report Size 8
    0x95, 0x40,        //   Report Count 64
    0x09, 0x01,        //   Usage 1
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x95, 0x40,        //   Report Count 64
    0x09, 0x01,        //   Usage 1
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0xC0,              // End Collection
};

}  // namespace

DescriptorSet ApplicationDescriptors(std::span<const uint8_t, 18> deviceDescriptor) {
  DescriptorSet set;
  set.device.assign(deviceDescriptor.begin(), deviceDescriptor.end());
  // 18 is this header's 9 bytes plus the 9 of the interface descriptor appended below.
  set.configuration = ConfigurationHeader(18);
  const Bytes vendorInterface{9, kDescInterface, 0, 0, 0, 0xFF, 0, 0, 0};
  set.configuration.insert(set.configuration.end(), vendorInterface.begin(), vendorInterface.end());
  set.strings = Strings("Ostrel device");
  return set;
}

DescriptorSet BootloaderDescriptors(uint16_t vendorId, uint16_t productId) {
  DescriptorSet set;
  // The trailing 1, 2, 0 are string indexes for manufacturer, product and serial number; 1 and 2
  // must match the keys in Strings, and 0 means there is no serial number.
  set.device = {18,           kDescDevice,   0x00,          0x02, 0,    0, 0, 64, Lo(vendorId),
                Hi(vendorId), Lo(productId), Hi(productId), 0x00, 0x01, 1, 2, 0,  1};
  set.hidReport = kHidReportDescriptor;
  const auto reportLength = static_cast<uint16_t>(set.hidReport.size());
  set.hidClass = {
      9, kDescHid, 0x11, 0x01, 0, 1, kDescHidReport, Lo(reportLength), Hi(reportLength)};
  const Bytes hidInterface{9, kDescInterface, 0, 0, 2, 0x03, 0, 0, 0};
  const Bytes endpointIn{7, kDescEndpoint, kInterruptIn, 0x03, Lo(kReportSize), Hi(kReportSize), 1};
  const Bytes endpointOut{7, kDescEndpoint, kInterruptOut, 0x03, Lo(kReportSize), Hi(kReportSize),
                          1};
  // 9 + 9 + 9 + 7 + 7 = 41 bytes. A host reads as many bytes as this total says, so a part added
  // to the loop below must be added here as well.
  const auto total = static_cast<uint16_t>(9 + hidInterface.size() + set.hidClass.size() +
                                           endpointIn.size() + endpointOut.size());
  set.configuration = ConfigurationHeader(total);
  // The HID descriptor has to stand between its interface and the endpoints.
  for (const Bytes *part : std::initializer_list<const Bytes *>{&hidInterface, &set.hidClass,
                                                                &endpointIn, &endpointOut}) {
    set.configuration.insert(set.configuration.end(), part->begin(), part->end());
  }
  set.strings = Strings("Ostrel bootloader");
  return set;
}

ConfigurationLayout ParseConfiguration(std::span<const uint8_t> configuration) {
  ConfigurationLayout layout;
  size_t at = 0;
  while (at + 2 <= configuration.size()) {
    const uint8_t length = configuration[at];
    // A length of 0 would keep the loop on the same spot for ever, and one beyond the end would
    // read past the span. Parsing stops there and keeps what it has found so far.
    if (length < 2 || at + length > configuration.size()) break;
    const auto d = configuration.subspan(at, length);
    if (d[1] == kDescInterface && length >= 9) {
      layout.interfaces.push_back({d[2], d[5], d[6], d[7]});
    } else if (d[1] == kDescEndpoint && length >= 7) {
      // The low two bits of the attributes are the transfer type, 3 for interrupt. The packet size
      // is little-endian: 0x40, 0x00 gives 64.
      layout.endpoints.push_back(
          {d[2], static_cast<uint8_t>(d[3] & 0x03), d[6], static_cast<uint16_t>(d[4] | d[5] << 8)});
    }
    at += length;
  }
  return layout;
}

}  // namespace tarnwick::usbredir
