// The stateful CyBtldr_ functions hand their calls to the process-wide
// session: what they do is tested on sessions of the tests' own
// (operations_test.cpp, runner_test.cpp, data_file_test.cpp); here, that the
// state they leave is that session's.
#include <tarnwick/cybtldr.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bootload_session.h"
#include "fake_transport.h"
#include "temp_file.h"

namespace tarnwick::bootloader {
namespace {

using test::Bytes;
using test::FakeDevice;
using test::FakeDeviceConfig;
using test::FakeTransport;

// The command code sits in byte 1 of a packet, which is the byte WritesOf compares.
constexpr uint8_t kEnter = 0x38;

class CFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcessSession().Reset();
    // The lambda holds its own shared_ptr copy, so the device lives as long as the fake may ask it
    // for an answer.
    fake_.device = [device = device_](const Bytes &command) { return device->Answer(command); };
  }
  // Runs while fake_ still exists. The session stores the very pointer fake_.record() returns, so
  // it must let go before the fixture's members are destroyed.
  void TearDown() override { ProcessSession().Reset(); }

  // The default config here equals the one device_ was built from, so the silicon ID and revision
  // the host expects match what the device answers.
  BootloadResult Start() {
    const FakeDeviceConfig device;
    return CyBtldr_StartBootloadOperation(fake_.record(), device.siliconId, device.siliconRev,
                                          nullptr);
  }

  std::shared_ptr<FakeDevice> device_ = std::make_shared<FakeDevice>(FakeDeviceConfig{});
  FakeTransport fake_;
};

TEST_F(CFrontTest, Operations_KeepTheirTransportAndRowRangesInTheProcessSession) {
  ASSERT_EQ(Start(), Success);
  EXPECT_EQ(ProcessSession().transport(), fake_.record());
  const uint8_t data[] = {1, 2, 3};
  EXPECT_EQ(CyBtldr_ProgramRow(0, 1, data, 3), Success);
  // 0x1F is the default lastRow of the fake device, so the range came from its answer and was kept
  // in the session.
  EXPECT_EQ(ProcessSession().rowRanges().Get(0).last, 0x1F);
  // The row holds 1 + 2 + 3 = 6, and its checksum is the low byte of -6, 0xFA, which the fake
  // stored when the row was programmed.
  EXPECT_EQ(CyBtldr_VerifyRow(0, 1, static_cast<uint8_t>(-6)), Success);
  EXPECT_EQ(CyBtldr_EraseRow(0, 1), Success);
  uint8_t valid = 0xEE, active = 0xEE;
  EXPECT_EQ(CyBtldr_GetApplicationStatus(0, &valid, &active), Success);
  EXPECT_EQ(CyBtldr_SetApplicationStatus(0), Success);
  EXPECT_EQ(CyBtldr_VerifyApplication(), Success);
  EXPECT_EQ(CyBtldr_EndBootloadOperation(), Success);
  EXPECT_EQ(ProcessSession().transport(), nullptr);
}

TEST_F(CFrontTest, OperationsWithoutABootload_ReturnNoTransportAndCallNothing) {
  const uint8_t data[] = {1, 2, 3};
  uint8_t valid = 0, active = 0;
  EXPECT_EQ(CyBtldr_GetApplicationStatus(0, &valid, &active), NoTransport);
  EXPECT_EQ(CyBtldr_SetApplicationStatus(0), NoTransport);
  EXPECT_EQ(CyBtldr_ProgramRow(0, 0, data, 3), NoTransport);
  EXPECT_EQ(CyBtldr_EraseRow(0, 0), NoTransport);
  EXPECT_EQ(CyBtldr_VerifyRow(0, 0, 0), NoTransport);
  EXPECT_EQ(CyBtldr_VerifyApplication(), NoTransport);
  EXPECT_EQ(CyBtldr_EndBootloadOperation(), NoTransport);
  // The fake is bound, but without Start the session has no transport, so the calls must fail
  // before a packet is written.
  EXPECT_TRUE(fake_.writes.empty());
}

TEST_F(CFrontTest, BuildersAndOperations_FollowTheProcessSessionsChecksumType) {
  uint8_t packet[16];
  uint32_t size = 0, responseSize = 0;
  ASSERT_EQ(CyBtldr_CreateEnterBootLoaderCmd(packet, &size, &responseSize), Success);
  // The sum type gives 0x01 + 0x38 = 0x39, whose two's complement is 0xFFC7, sent low byte first
  // as C7 FF.
  EXPECT_EQ(Bytes(packet, packet + size), (Bytes{0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x17}));
  ProcessSession().setChecksumType(1);
  ASSERT_EQ(CyBtldr_CreateEnterBootLoaderCmd(packet, &size, &responseSize), Success);
  EXPECT_EQ(Bytes(packet, packet + size), (Bytes{0x01, 0x38, 0x00, 0x00, 0xA0, 0x09, 0x17}));
  ASSERT_EQ(Start(), Success);
  // Start must leave the checksum type alone: its first Enter packet has to equal the CRC packet
  // built just before.
  EXPECT_EQ(fake_.WritesOf(kEnter).at(0), Bytes(packet, packet + size));
}

TEST_F(CFrontTest, Abort_RequestsItOfTheProcessSession) {
  EXPECT_FALSE(ProcessSession().abortRequested());
  EXPECT_EQ(CyBtldr_Abort(), Success);
  EXPECT_TRUE(ProcessSession().abortRequested());
}

TEST_F(CFrontTest, DataFile_IsTheProcessSessionsReader) {
  const testing::TempFile file("FIRST\nSECOND\n");
  ASSERT_EQ(CyBtldr_OpenDataFile(file.str().c_str()), Success);
  char line[768];
  uint32_t size = 0;
  // Reading one line through the session and the next through the C function shows that both
  // advance the same position.
  ASSERT_EQ(ProcessSession().dataFile().ReadLine(&size, line), Success);
  EXPECT_EQ(std::string(line, size), "FIRST");
  ASSERT_EQ(CyBtldr_ReadLine(&size, line), Success);
  EXPECT_EQ(std::string(line, size), "SECOND");
  EXPECT_EQ(ProcessSession().dataFile().Close(), Success);
  EXPECT_EQ(CyBtldr_ReadLine(&size, line), FileError);
}

}  // namespace
}  // namespace tarnwick::bootloader
