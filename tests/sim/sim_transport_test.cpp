// The bootload operations driven over the simulated device through the
// simulated transport: what the device sees and what the host makes of it.

#include <tarnwick/sim/sim_transport.h>
#include "plain_binding.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <optional>

#include "packet_checksum_type.h"

namespace tarnwick::sim {
namespace {

using Bytes = std::vector<uint8_t>;
// Command codes as they stand in the second byte of a packet, where Sent reads them.
constexpr uint8_t kGetFlashSize = 0x32, kSendData = 0x37, kProgramRow = 0x39;

// A device already in the bootloader and present at the first search, so that a test can call
// Start without a restart.
DeviceConfig BootloaderDevice(std::vector<FlashArray> arrays,
                              ChecksumType type = ChecksumType::Sum) {
  DeviceConfig c;
  c.arrays = std::move(arrays);
  c.checksumType = type;
  c.startInBootloader = true;
  c.absentEnumerations = 0;
  return c;
}

// Counts up from 0x30 and wraps after 0xFF. A row of 256 bytes holds each value once, so a part
// stored in the wrong place shows.
Bytes Pattern(size_t n) {
  Bytes out(n);
  std::iota(out.begin(), out.end(), uint8_t{0x30});
  return out;
}

class SimTransportTest : public ::testing::Test {
 protected:
  // Replaces the device and all that is built on it, so that loops can start each case afresh. The
  // old binding goes first, while its transport still exists, and transport_ is filled again from
  // the new one.
  void Use(DeviceConfig config, SimTransportOptions options = {}) {
    binding_.reset();
    device_ = std::make_unique<SimulatedDevice>(std::move(config));
    sim_ = std::make_unique<SimTransport>(*device_, options);
    binding_.emplace(*sim_);
    transport_ = *binding_->record();
  }

  // Expects the silicon ID and revision that the simulated device reports unless a test changes
  // them.
  BootloadResult Start() {
    uint32_t version = 0;
    return CyBtldr_StartBootloadOperation(&transport_, 0x1E9602A8, 0x00, &version);
  }

  // Host-to-device packets as (command code, packet size), in order.
  std::vector<std::pair<uint8_t, size_t>> Sent() const {
    std::vector<std::pair<uint8_t, size_t>> out;
    for (const TrafficEntry &e : device_->Traffic())
      if (e.direction == TrafficEntry::Direction::HostToDevice)
        out.emplace_back(e.bytes.at(1), e.bytes.size());
    return out;
  }

  // Counts over the device's whole recorded traffic, across several bootloads unless it is cleared
  // between them.
  size_t Count(uint8_t command) const {
    size_t n = 0;
    for (auto [code, size] : Sent()) n += code == command;
    return n;
  }

  // The current operation and the packet checksum type outlive the fixture, so both are put back
  // for the next test. The operation ends before the binding it may still use is released; if a
  // test has ended it already, the call just returns NoTransport.
  void TearDown() override {
    CyBtldr_EndBootloadOperation();
    binding_.reset();
    bootloader::SetPacketChecksumType(0);
  }

  std::unique_ptr<SimulatedDevice> device_;
  std::unique_ptr<SimTransport> sim_;
  std::optional<TransportBinding> binding_;
  BootloaderTransport transport_{};
};

// A Program Row packet is 10 bytes longer than its data and a Send Data packet 7, and neither
// carries more than 53 bytes of data here. So 128 bytes go as 53 + 53 + 22 in packets of 60, 60
// and 32, and 256 bytes as four times 53 and then 44, in a last packet of 54.
TEST_F(SimTransportTest, ProgramRow_SplitsRowsLongerThanOnePacket) {
  struct Case {
    uint16_t length;
    std::vector<std::pair<uint8_t, size_t>> packets;
  };
  const Case cases[] = {
      {0, {{kProgramRow, 10}}},
      {53, {{kProgramRow, 63}}},
      {54, {{kSendData, 60}, {kProgramRow, 11}}},
      {128, {{kSendData, 60}, {kSendData, 60}, {kProgramRow, 32}}},
      {256,
       {{kSendData, 60}, {kSendData, 60}, {kSendData, 60}, {kSendData, 60}, {kProgramRow, 54}}},
  };
  for (const Case &c : cases) {
    Use(BootloaderDevice({FlashArray{0, 0, 3, 256}}));
    ASSERT_EQ(Start(), Success);
    ASSERT_EQ(CyBtldr_VerifyRow(0, 0, 0x00), ChecksumMismatch);  // fetches the row range first
    // Drops the packets of the start and the range request, so that Sent holds those of ProgramRow
    // alone.
    device_->ClearTraffic();
    Bytes data = Pattern(c.length);
    EXPECT_EQ(CyBtldr_ProgramRow(0, 2, data.data(), c.length), Success) << c.length;
    EXPECT_EQ(Sent(), c.packets) << c.length;
    // The device fills a short row up with erased bytes, so a length of 0 leaves the whole row
    // erased.
    data.resize(256, kErasedByte);
    EXPECT_EQ(device_->Row(0, 2), data) << c.length;
    CyBtldr_EndBootloadOperation();
  }
}

TEST_F(SimTransportTest, GetFlashSize_AskedOncePerArrayPerBootload) {
  Use(BootloaderDevice({FlashArray{0, 0, 7, 64}, FlashArray{1, 0x10, 0x17, 64}}));
  Bytes row = Pattern(64);
  ASSERT_EQ(Start(), Success);
  for (auto [array, number] : {std::pair{0, 0}, {0, 1}, {1, 0x10}, {0, 2}, {1, 0x11}})
    EXPECT_EQ(CyBtldr_ProgramRow(static_cast<uint8_t>(array), static_cast<uint16_t>(number),
                                 row.data(), 64),
              Success);
  // Five rows in two arrays cost two requests: switching back to an array does not ask for its
  // range again.
  EXPECT_EQ(Count(kGetFlashSize), 2u);
  CyBtldr_EndBootloadOperation();

  ASSERT_EQ(Start(), Success);
  EXPECT_EQ(CyBtldr_EraseRow(0, 0), Success);
  // The ranges are forgotten when a bootload ends, so the new one asks again; the count goes on
  // from the first two.
  EXPECT_EQ(Count(kGetFlashSize), 3u);
}

// A range of 0 to 0 is not remembered as known, so each of the three calls asks for it, even the
// one refused for row 1.
TEST_F(SimTransportTest, GetFlashSize_AskedAgainForAnArrayOfRowsZeroToZero) {
  Use(BootloaderDevice({FlashArray{0, 0, 0, 64}}));
  ASSERT_EQ(Start(), Success);
  EXPECT_EQ(CyBtldr_EraseRow(0, 0), Success);
  EXPECT_EQ(CyBtldr_VerifyRow(0, 0, 0x00), Success);
  EXPECT_EQ(CyBtldr_EraseRow(0, 1), RowOutOfRange);
  EXPECT_EQ(Count(kGetFlashSize), 3u);
}

TEST_F(SimTransportTest, Start_ChecksIdentityWithDeviceMismatchBeforeVersionMismatch) {
  struct Case {
    uint32_t siliconId;
    uint8_t revision;
    uint32_t version;
    BootloadResult expected;
  };
  // The first two cases are wrong in both identity and version, which shows that identity is
  // judged first. In the others, 0x00FFFF and 0x020000 fail while 0x01FFFF passes: the part above
  // the low 16 bits decides.
  const Case cases[] = {
      {0x1E9602A9, 0x00, 0x020000, DeviceMismatch},  {0x1E9602A8, 0x01, 0x000000, DeviceMismatch},
      {0x1E9602A8, 0x00, 0x020000, VersionMismatch}, {0x1E9602A8, 0x00, 0x00FFFF, VersionMismatch},
      {0x1E9602A8, 0x00, 0x01FFFF, Success},
  };
  for (const Case &c : cases) {
    Use(BootloaderDevice({FlashArray{}}));
    device_->SetReportedSiliconId(c.siliconId);
    device_->SetReportedSiliconRevision(c.revision);
    device_->SetReportedBootloaderVersion(c.version);
    uint32_t version = 0;
    EXPECT_EQ(CyBtldr_StartBootloadOperation(&transport_, 0x1E9602A8, 0x00, &version), c.expected)
        << std::hex << c.siliconId << " " << +c.revision << " " << c.version;
    // The version is handed back even when the start is refused.
    EXPECT_EQ(version, c.version);
    CyBtldr_EndBootloadOperation();
  }
}

TEST_F(SimTransportTest, Start_WorksUnderTheCrcChecksum) {
  Use(BootloaderDevice({FlashArray{}}, ChecksumType::Crc16));
  EXPECT_EQ(Start(), DeviceStatusFlag + kStatusBadChecksum);  // host still on the sum
  CyBtldr_EndBootloadOperation();
  // The host does not take the type from the device: it has to be set before the start that needs
  // it.
  bootloader::SetPacketChecksumType(1);
  EXPECT_EQ(Start(), Success);
  EXPECT_EQ(CyBtldr_VerifyApplication(), Success);
}

// A status from the device comes back with a flag added, so 0x0B becomes 0x400B. A garbled
// response gives DataError, and a failed or unanswered transfer gives the transport's -1.
TEST_F(SimTransportTest, DeviceFaults_BecomeTheirResults) {
  struct Case {
    const char *name;
    std::function<void(SimulatedDevice &)> fault;
    BootloadResult expected;
  };
  const Case cases[] = {
      {"status", [](SimulatedDevice &d) { d.AnswerStatusToCommand(0x3A, 0x0B); }, 0x400B},
      {"end byte", [](SimulatedDevice &d) { d.GarbleNthResponse(1, Garble::EndByte); }, DataError},
      {"start byte", [](SimulatedDevice &d) { d.GarbleNthResponse(1, Garble::StartByte); },
       DataError},
      {"length", [](SimulatedDevice &d) { d.GarbleNthResponse(1, Garble::LengthField); },
       DataError},
      {"silent", [](SimulatedDevice &d) { d.GoSilentAtNthPacket(1); }, -1},
      {"read", [](SimulatedDevice &d) { d.FailNthRead(1); }, -1},
      {"write", [](SimulatedDevice &d) { d.FailNthWrite(1); }, -1},
  };
  for (const Case &c : cases) {
    Use(BootloaderDevice({FlashArray{}}));
    ASSERT_EQ(Start(), Success);
    ASSERT_EQ(CyBtldr_EraseRow(0, 0), Success);  // row range known: the next packet is Verify Row
    // Set only now, as the faults count from here: number 1 is the Verify Row exchange and not one
    // of those before it.
    c.fault(*device_);
    EXPECT_EQ(CyBtldr_VerifyRow(0, 0, 0x00), c.expected) << c.name;
    CyBtldr_EndBootloadOperation();
  }
}

TEST_F(SimTransportTest, End_FailingWriteNeitherClosesNorLeavesTheTransportCurrent) {
  Use(BootloaderDevice({FlashArray{}}));
  ASSERT_EQ(Start(), Success);
  EXPECT_EQ(sim_->calls().opens, 1u);
  device_->FailNthWrite(1);
  EXPECT_EQ(CyBtldr_EndBootloadOperation(), -1);
  EXPECT_EQ(sim_->calls().closes, 0u);
  uint64_t packets = device_->PacketsReceived();
  // The failed end has already dropped the transport, so both calls are refused before a packet is
  // sent.
  EXPECT_EQ(CyBtldr_VerifyApplication(), NoTransport);
  EXPECT_EQ(CyBtldr_EndBootloadOperation(), NoTransport);
  EXPECT_EQ(device_->PacketsReceived(), packets);
  EXPECT_EQ(device_->CurrentMode(), Mode::Bootloader);  // Exit never arrived
}

// The counterpart of the failing write: once Exit arrives, the transport is closed and the device
// starts its application.
TEST_F(SimTransportTest, End_ExitsTheBootloaderAndCloses) {
  Use(BootloaderDevice({FlashArray{}}));
  ASSERT_EQ(Start(), Success);
  EXPECT_EQ(CyBtldr_EndBootloadOperation(), Success);
  EXPECT_EQ(sim_->calls().closes, 1u);
  EXPECT_EQ(device_->CurrentMode(), Mode::Application);
}

TEST_F(SimTransportTest, FailingOpen_SendsNothing) {
  Use(BootloaderDevice({FlashArray{}}), SimTransportOptions{.openResult = -1});
  // The result of the open becomes the result of the start.
  EXPECT_EQ(Start(), -1);
  EXPECT_EQ(device_->PacketsReceived(), 0u);
}

}  // namespace
}  // namespace tarnwick::sim
