// -v's lines: each packet as it went, without the report ID or the report's padding.

#include <tarnwick/frontend/exchange_log.h>

#include <sstream>

#include <gtest/gtest.h>

#include "fake_hid_api.h"

namespace tarnwick::frontend {
namespace {

TEST(ExchangeLogTest, EachPacketIsOneLineOfItsOwnBytes) {
  test::FakeHidApi hid;
  std::ostringstream log;
  const ExchangeLogHidApi logged(hid, log);
  const unsigned char enter[] = {0x00, 0x01, 0x38, 0x00, 0x00, 0xc7, 0xff, 0x17};
  EXPECT_EQ(logged.Write(hid.device(), enter, sizeof enter), 8);
  EXPECT_EQ(hid.written.size(), 8u);  // passed on whole

  hid.report.assign(64, 0);  // a report pads the answer
  const unsigned char answer[] = {0x01, 0x00, 0x01, 0x00, 0x5a, 0xa4, 0xff, 0x17};
  std::copy(std::begin(answer), std::end(answer), hid.report.begin());
  hid.readResult = 64;
  unsigned char buffer[64];
  EXPECT_EQ(logged.ReadTimeout(hid.device(), buffer, sizeof buffer, 50), 64);
  hid.readResult = 0;  // nothing in time: no line
  EXPECT_EQ(logged.ReadTimeout(hid.device(), buffer, sizeof buffer, 50), 0);
  hid.report.assign({0x55, 0x01});  // not a packet: all of it
  hid.readResult = 2;
  logged.ReadTimeout(hid.device(), buffer, sizeof buffer, 50);

  EXPECT_EQ(log.str(),
            "sent 01 38 00 00 c7 ff 17\n"
            "got 01 00 01 00 5a a4 ff 17\n"
            "got 55 01\n");
}

}  // namespace
}  // namespace tarnwick::frontend
