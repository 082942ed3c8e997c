/*
 * Makes a HID write fail twice, once with a detail sink set and once after its reset, and checks
 * that each failure line goes to exactly one place.
 */
#include <tarnwick/transport/detail_log.h>
#include <tarnwick/transport/hid_transport.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_hid_api.h"

namespace tarnwick {
namespace {

TEST(DetailLog, ASetSinkTakesTheLinesInPlaceOfStandardErrorUntilItIsReset) {
  test::FakeHidApi fake;
  HidTransport transport{fake, fake.device()};
  fake.writeResult = -1;
  const uint8_t packet[1] = {1};
  std::vector<std::string> lines;
  SetDetailSink([&](std::string_view line) { lines.emplace_back(line); });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(transport.Write(packet), -1);
  // An empty function restores standard error, where the line gains a newline that the sink does
  // not get.
  SetDetailSink({});
  EXPECT_EQ(transport.Write(packet), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "USB HID Write Failure: pipe broke\n");
  EXPECT_EQ(lines, std::vector<std::string>{"USB HID Write Failure: pipe broke"});
}

}  // namespace
}  // namespace tarnwick
