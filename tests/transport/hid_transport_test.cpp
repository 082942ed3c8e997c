/*
 * Drives HidTransport over a fake hidapi whose results, reports and waiting times the tests set by
 * hand. The cases cover the framing of written packets, the filling of the read buffer, the
 * splitting of a long wait into slices that a stop can interrupt, and the checks made when calls
 * come through the C callback record. Failures are judged by the return value together with the
 * line printed on standard error.
 */
#include <tarnwick/transport/hid_transport.h>
#include "plain_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stop_token>
#include <vector>

#include "fake_hid_api.h"

namespace tarnwick {
namespace {

class HidTransportTest : public ::testing::Test {
 protected:
  // The fake is declared first because the transport is built from it and must be destroyed before
  // it.
  test::FakeHidApi fake;
  HidTransport transport{fake, fake.device()};
};

// hidapi takes the first byte of a write as the report ID, 0 for devices without numbered reports.
// A full packet of 64 bytes thus goes out as 65, and an empty one still as a single byte.
TEST_F(HidTransportTest, Write_PutsReportIdZeroInFrontOfThePacket) {
  for (size_t count : {64u, 7u, 0u}) {
    std::vector<uint8_t> packet(count);
    for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(transport.Write(packet), 0);
    ASSERT_EQ(fake.written.size(), count + 1);
    EXPECT_EQ(fake.written[0], 0x00);
    EXPECT_TRUE(std::equal(packet.begin(), packet.end(), fake.written.begin() + 1));
  }
}

TEST_F(HidTransportTest, Write_FailureReturnsMinusOneAndSaysWhy) {
  fake.writeResult = -1;
  const uint8_t packet[3] = {1, 2, 3};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(transport.Write(packet), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "USB HID Write Failure: pipe broke\n");
}

TEST_F(HidTransportTest, Read_CopiesCountBytesWithATimeLimit) {
  fake.report = {0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x17};
  // The fake claims more bytes than were asked for, and the read must still count as a success.
  fake.readResult = 64;
  uint8_t buffer[7] = {};
  EXPECT_EQ(transport.Read(buffer), 0);
  EXPECT_EQ(fake.readAskedFor, 7u);
  EXPECT_EQ(fake.readTimeout, kHidReadSliceMs);  // the first slice had it
  EXPECT_EQ(std::memcmp(buffer, fake.report.data(), 7), 0);
}

TEST_F(HidTransportTest, Read_ShortReportLeavesZerosAndSucceeds) {
  fake.report = {0xAA, 0xBB};
  fake.readResult = 2;
  uint8_t buffer[5];
  // The filler tells bytes the transport has cleared from bytes it never touched.
  std::memset(buffer, 0x55, sizeof buffer);
  EXPECT_EQ(transport.Read(buffer), 0);
  const uint8_t expected[5] = {0xAA, 0xBB, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buffer, expected, 5), 0);
}

TEST_F(HidTransportTest, Read_FailureStillFillsTheBufferAndSaysWhy) {
  fake.readResult = -1;
  uint8_t buffer[4];
  std::memset(buffer, 0x55, sizeof buffer);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(transport.Read(buffer), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "USB HID Read Failure: pipe broke\n");
  const uint8_t zeros[4] = {};
  EXPECT_EQ(std::memcmp(buffer, zeros, 4), 0);
}

TEST_F(HidTransportTest, Read_SilentDeviceTimesOutAfterTheTimeGiven) {
  const struct {
    int timeoutMs;
    const char *line;
  } cases[] = {
      {kHidReadTimeoutMs, "USB HID Read Failure: timed out after 5 s\n"},
      {250, "USB HID Read Failure: timed out after 250 ms\n"},
  };
  fake.readResult = 0;
  for (const auto &c : cases) {
    HidTransport timed(fake, fake.device(), c.timeoutMs);
    uint8_t buffer[7];
    // The fake adds up the waits of all reads, so each case has to start from 0.
    fake.readWaited = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(timed.Read(buffer), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    // The slices must add up to exactly the limit, neither cut short nor overrun by a last full
    // slice.
    EXPECT_EQ(fake.readWaited, c.timeoutMs);
  }
}

TEST_F(HidTransportTest, Read_AStopEndsTheWaitOnASilentDeviceWithinASlice) {
  std::stop_source stop;
  HidTransport stoppable(fake, fake.device(), kHidReadTimeoutMs, stop.get_token());
  fake.readResult = 0;
  int reads = 0;
  fake.onRead = [&] {
    // The stop arrives during the third slice. That slice runs to its end and no fourth one
    // starts, which gives the three slices expected below.
    if (++reads == 3) stop.request_stop();  // while the device keeps silent
  };
  uint8_t buffer[7];
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(stoppable.Read(buffer), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // a stop, not a link failure
  EXPECT_EQ(fake.readWaited, 3 * kHidReadSliceMs);
  EXPECT_EQ(stoppable.lastFailure(), "");

  // A device that answers is read whole, stop or not: the library ends the run between rows.
  fake.readResult = 7;
  fake.report = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(stoppable.Read(buffer), 0);
  EXPECT_EQ(buffer[6], 7);
}

TEST_F(HidTransportTest, Callbacks_RefuseCountsBeyondOneReportOrWithoutADevice) {
  uint8_t buffer[80] = {};
  {
    const TransportBinding binding(transport);
    const BootloaderTransport &record = *binding.record();
    EXPECT_EQ(record.maxPacketLength, static_cast<uint32_t>(kMaxHidPacket));
    // 65 is one more than the largest packet. The counts are signed, so -1 must be caught before
    // it turns into a huge size.
    EXPECT_EQ(record.read(buffer, 65), -1);
    EXPECT_EQ(record.write(buffer, 65), -1);
    EXPECT_EQ(record.write(buffer, -1), -1);
    EXPECT_TRUE(fake.written.empty());
    EXPECT_EQ(record.open(), 0);
    EXPECT_EQ(record.close(), 0);
  }
  // A transport without a device must fail on its own before it reaches hidapi.
  HidTransport closed(fake, nullptr);
  EXPECT_EQ(closed.Read(std::span(buffer, 7)), -1);
  EXPECT_EQ(closed.Write(std::span(buffer, 7)), -1);
}

}  // namespace
}  // namespace tarnwick
