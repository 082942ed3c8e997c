// The device's USB face: the descriptors of each mode, the restart request and
// the bootloader's reports, all answered through the one device model.

#include "tarnwick/usbredir/usb_front.h"

#include <tarnwick/cybtldr.h>

#include <gtest/gtest.h>

namespace tarnwick::usbredir {
namespace {

// Copied field by field from kRestartRequest, so the tests send whatever that constant holds. It
// is accepted in application mode and stalls in the bootloader.
constexpr SetupPacket kRestart{kRestartRequest.requestType, kRestartRequest.request,
                               kRestartRequest.value, kRestartRequest.index,
                               kRestartRequest.length};

// wValue carries the type in its high byte and the index in its low one: type 2, index 0 gives
// 0x0200. The recipient argument is the whole request type byte, 0x80 for the device and 0x81 for
// an interface.
constexpr SetupPacket GetDescriptor(uint8_t type, uint8_t index, uint16_t length,
                                    uint8_t recipient = 0x80) {
  return {recipient, 0x06, static_cast<uint16_t>(type << 8 | index), 0, length};
}

class UsbFrontTest : public ::testing::Test {
 protected:
  UsbFrontTest() : device_(Config()), front_(device_) {}

  static sim::DeviceConfig Config() {
    sim::DeviceConfig config;
    config.appVersion = 0x0302;
    // The tests call Attach once, straight after Gone, and expect it to succeed without a retry.
    config.absentEnumerations = 0;
    config.arrays = {sim::FlashArray{0, 0, 3, 64}};
    return config;
  }

  // Restarts the device into its bootloader and attaches to it there.
  void EnterBootloader() {
    // The restart is a control request, so it needs a first attachment, and that connection must
    // be gone before the second. A failed ASSERT leaves this helper only, not the test that called
    // it.
    ASSERT_TRUE(front_.Attach());
    ASSERT_FALSE(front_.Control(kRestart, {}).stall);
    ASSERT_TRUE(front_.Gone());
    ASSERT_TRUE(front_.Attach());
    ASSERT_EQ(front_.AttachedMode(), sim::Mode::Bootloader);
  }

  // Sends one packet built by the host library; returns the input report.
  Bytes Exchange(BootloadResult (*build)(uint8_t *, uint32_t *, uint32_t *)) {
    uint8_t packet[16];
    uint32_t size = 0, responseSize = 0;
    build(packet, &size, &responseSize);
    // EXPECT, because a fatal assertion cannot stand in a function that returns a value. With no
    // report waiting the result is empty, which callers see as size 0.
    EXPECT_TRUE(front_.OutputReport({packet, size}));
    return front_.TakeInputReport().value_or(Bytes{});
  }

  // Must stay above front_: members are constructed in the order of declaration, and front_ is
  // built from device_.
  sim::SimulatedDevice device_;
  UsbFront front_;
};

TEST_F(UsbFrontTest, ApplicationMode_AnswersDescriptorsWithTheModelsVersion) {
  ASSERT_TRUE(front_.Attach());
  const ControlReply device = front_.Control(GetDescriptor(1, 0, 64), {});
  // wLength is only an upper limit: 64 were asked for, and a device descriptor has 18 bytes. Its
  // product ID is at bytes 10 and 11 and its release number at 12 and 13, low byte first, so 0x02,
  // 0x03 reads as 0x0302.
  ASSERT_EQ(device.data.size(), 18u);
  EXPECT_EQ(device.data[10] | device.data[11] << 8, 0x0019);
  EXPECT_EQ(device.data[12] | device.data[13] << 8, 0x0302);
  EXPECT_EQ(front_.Control(GetDescriptor(1, 0, 8), {}).data.size(), 8u);  // cut to wLength

  const ControlReply config = front_.Control(GetDescriptor(2, 0, 255), {});
  const ConfigurationLayout layout = ParseConfiguration(config.data);
  ASSERT_EQ(layout.interfaces.size(), 1u);
  EXPECT_EQ(layout.interfaces[0].interfaceClass, 0xFF);
  EXPECT_TRUE(layout.endpoints.empty());

  // String descriptor 0 lists the languages: length 4, type 3, then 0x0409 with its low byte
  // first.
  EXPECT_EQ(front_.Control(GetDescriptor(3, 0, 255), {}).data, (Bytes{4, 3, 0x09, 0x04}));
  EXPECT_TRUE(front_.Control(GetDescriptor(3, 9, 255), {}).stall);
  EXPECT_TRUE(front_.Control(GetDescriptor(6, 0, 10), {}).stall);  // full speed: no qualifier
  EXPECT_FALSE(front_.OutputReport(Bytes(64, 0)));                 // no HID here
}

TEST_F(UsbFrontTest, RestartRequest_ComesBackAsHidBootloader) {
  EnterBootloader();
  const ControlReply device = front_.Control(GetDescriptor(1, 0, 18), {});
  EXPECT_EQ(device.data[10] | device.data[11] << 8, 0x001A);

  const ConfigurationLayout layout =
      ParseConfiguration(front_.Control(GetDescriptor(2, 0, 255), {}).data);
  ASSERT_EQ(layout.interfaces.size(), 1u);
  EXPECT_EQ(layout.interfaces[0].interfaceClass, 0x03);
  ASSERT_EQ(layout.endpoints.size(), 2u);
  for (const EndpointInfo &e : layout.endpoints) {
    EXPECT_EQ(e.type, 3);  // interrupt
    EXPECT_EQ(e.maxPacketSize, 64);
  }
  // A HID report descriptor (type 0x22) is asked of the interface, hence 0x81. The size check also
  // shows that 255 was enough to get it whole.
  const Bytes report = front_.Control(GetDescriptor(0x22, 0, 255, 0x81), {}).data;
  EXPECT_EQ(report.size(), front_.Descriptors().hidReport.size());
  EXPECT_EQ(report.at(0), 0x06);                                  // vendor usage page
  EXPECT_FALSE(front_.Control({0x21, 0x0A, 0, 0, 0}, {}).stall);  // SET_IDLE
  EXPECT_TRUE(front_.Control(kRestart, {}).stall);                // no application to restart
}

TEST_F(UsbFrontTest, OutputReport_ShortPacketIsAnsweredWithOneFullInputReport) {
  EnterBootloader();
  const Bytes report = Exchange(CyBtldr_CreateEnterBootLoaderCmd);
  ASSERT_EQ(report.size(), 64u);
  // Start byte, status 0 for success, then the data length 8, low byte first. The answer is
  // shorter than the report, so the last of the 64 bytes is zero padding.
  EXPECT_EQ((Bytes{report.begin(), report.begin() + 4}), (Bytes{0x01, 0x00, 0x08, 0x00}));
  EXPECT_EQ(report.back(), 0x00);
  EXPECT_FALSE(front_.TakeInputReport().has_value());
}

TEST_F(UsbFrontTest, SetReport_CarriesAnOutputReportLikeTheInterruptEndpoint) {
  EnterBootloader();
  uint8_t packet[16];
  uint32_t size = 0, responseSize = 0;
  CyBtldr_CreateEnterBootLoaderCmd(packet, &size, &responseSize);
  // SET_REPORT holds the report type in the high byte of wValue: 2 is output, 3 is feature. Only
  // the output report is taken as a bootloader packet.
  EXPECT_FALSE(
      front_.Control({0x21, 0x09, 0x0200, 0, static_cast<uint16_t>(size)}, {packet, size}).stall);
  EXPECT_TRUE(front_.TakeInputReport().has_value());
  EXPECT_TRUE(front_.Control({0x21, 0x09, 0x0300, 0, 1}, {packet, 1}).stall);  // feature report
}

TEST_F(UsbFrontTest, ExitBootloader_ComesBackWithTheVersionInFlash) {
  EnterBootloader();
  // Differs from the 0x0302 of Config, so the last check can tell the version now in flash from
  // the one the device started with.
  device_.InstallApplication(0x0303);
  // Exchange also takes the reply, so an empty queue after the exit command shows that the exit
  // itself is not answered.
  Exchange(CyBtldr_CreateEnterBootLoaderCmd);

  uint8_t packet[16];
  uint32_t size = 0, responseSize = 0;
  CyBtldr_CreateExitBootLoaderCmd(0, packet, &size, &responseSize);
  EXPECT_TRUE(front_.OutputReport({packet, size}));
  EXPECT_FALSE(front_.TakeInputReport().has_value());
  ASSERT_TRUE(front_.Gone());
  EXPECT_FALSE(front_.OutputReport({packet, size}));  // the old connection is dead

  ASSERT_TRUE(front_.Attach());
  EXPECT_EQ(front_.AttachedMode(), sim::Mode::Application);
  const Bytes device = front_.Control(GetDescriptor(1, 0, 18), {}).data;
  EXPECT_EQ(device[12] | device[13] << 8, 0x0303);
}

TEST(UsbDescriptorsTest, ParseConfiguration_StopsAtAMalformedDescriptor) {
  Bytes config = BootloaderDescriptors(kOstrelVendorId, 0x001A).configuration;
  EXPECT_EQ(ParseConfiguration(config).endpoints.size(), 2u);
  // Offset 27 follows the configuration, interface and HID descriptors, 9 bytes each. A length of
  // 0 gives no way to step on, so both endpoints are lost while the interface already read stays.
  config[9 + 9 + 9] = 0;  // the first endpoint's length
  const ConfigurationLayout layout = ParseConfiguration(config);
  EXPECT_EQ(layout.interfaces.size(), 1u);
  EXPECT_TRUE(layout.endpoints.empty());
  EXPECT_TRUE(ParseConfiguration(Bytes{9, 2, 0}).interfaces.empty());  // cut short
}

}  // namespace
}  // namespace tarnwick::usbredir
