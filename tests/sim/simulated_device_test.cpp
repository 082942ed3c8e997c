/*
 * Sends framed bootloader packets straight to a SimulatedDevice and checks its answers, flash rows
 * and mode changes. The fixture starts in the bootloader; Exchange writes one report and reads one
 * response, and ProgramRow builds on it to send a row in pieces that the device joins. A restart
 * shows only through Enumerate, which reports the device absent for a configured number of calls
 * before it returns in its new mode. Other tests arm faults that hit a counted packet, read or
 * write, and check that a refused or unanswered command leaves the flash alone.
 */
#include <tarnwick/sim/simulated_device.h>

#include <tarnwick/device/application_checksum.h>

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>
#include <string>

#include "test_packets.h"

namespace tarnwick::sim {
namespace {

using test::Frame;
using test::Packet;
using test::RowArgs;
using Bytes = std::vector<uint8_t>;

// 0x31 and 0x3B are the ends of the command set: the malformed packet test sends 0x30 and 0x3C,
// one step outside, and expects both to be unknown.
constexpr uint8_t kVerifyChecksum = 0x31, kGetFlashSize = 0x32, kGetAppStatus = 0x33,
                  kEraseRow = 0x34, kSetActiveApp = 0x36, kSendData = 0x37, kEnter = 0x38,
                  kProgramRow = 0x39, kVerifyRow = 0x3A, kExit = 0x3B;

Bytes StatusOnly(uint8_t status, ChecksumType type = ChecksumType::Sum) {
  return Frame({0x01, status, 0x00, 0x00}, type);
}

// The data length goes into the low length byte and the high byte is fixed at 0, so data must not
// exceed 255 bytes. The frame adds 7 bytes to the data: start, status, two for length, two for
// checksum, and end.
Bytes Ok(const Bytes &data, ChecksumType type = ChecksumType::Sum) {
  Bytes head{0x01, 0x00, static_cast<uint8_t>(data.size()), 0x00};
  head.insert(head.end(), data.begin(), data.end());
  return Frame(head, type);
}

// A USB device descriptor of 18 bytes in which only the version varies. Multi-byte fields go low
// byte first, so version 0x0302 becomes 0x02, 0x03 at offsets 12 and 13.
Bytes Descriptor(uint16_t version) {
  return {0x12,
          0x01,
          0x00,
          0x02,
          0x00,
          0x00,
          0x00,
          0x40,
          0x2E,
          0x7C,
          0x19,
          0x00,
          static_cast<uint8_t>(version & 0xFF),
          static_cast<uint8_t>(version >> 8),
          0x01,
          0x02,
          0x00,
          0x01};
}

// Counts up from seed and wraps after 0xFF. Neighbouring bytes differ, so a chunk that is lost,
// shifted or joined in the wrong order shows in a comparison.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes out(n);
  std::iota(out.begin(), out.end(), seed);
  return out;
}

// The layout is chosen for its edges. Array 1 is missing between 0 and 2, the two row ranges meet
// at 0x000F and 0x0010, and the row sizes differ, so a check made against the wrong array gives a
// visible error. After a restart the device is absent for two enumerations and returns on the
// third.
DeviceConfig TwoArrays(ChecksumType type = ChecksumType::Sum) {
  DeviceConfig c;
  c.checksumType = type;
  c.arrays = {FlashArray{0, 0x0000, 0x000F, 64}, FlashArray{2, 0x0010, 0x001F, 128}};
  c.applicationCount = 2;
  c.startInBootloader = true;
  c.absentEnumerations = 2;
  return c;
}

class SimulatedDeviceTest : public ::testing::Test {
 protected:
  explicit SimulatedDeviceTest(DeviceConfig config = TwoArrays()) : device_(std::move(config)) {
    device_.Enumerate();
  }

  // One output report (zero-padded to 64 like HID) and the response it got.
  Bytes Exchange(const Bytes &packet) {
    Bytes report = packet;
    // Only short packets are padded; a longer one goes out whole, which the overflow test for Send
    // Data relies on.
    if (report.size() < kReportSize) report.resize(kReportSize, 0);
    EXPECT_TRUE(device_.Write(report));
    std::array<uint8_t, kReportSize> in{};
    int n = device_.Read(in);
    // A failed read and a missing answer both come back as empty Bytes, which is what the silent
    // device test compares with.
    if (n <= 0) return {};
    return Bytes(in.begin(), in.begin() + n);
  }

  // A row of any length as Send Data packets of 53 bytes and a Program Row.
  Bytes ProgramRow(uint8_t arrayId, uint16_t row, const Bytes &data) {
    size_t offset = 0;
    // The strict comparison leaves the last 1 to 53 bytes for Program Row itself. 128 bytes go as
    // 53 + 53 + 22, 64 bytes as 53 + 11, and a row of up to 53 bytes needs no Send Data. The
    // offset never passes the size, so the unsigned subtraction cannot wrap.
    for (; data.size() - offset > 53; offset += 53)
      EXPECT_EQ(
          Exchange(Packet(kSendData, Bytes(data.begin() + offset, data.begin() + offset + 53))),
          Ok({}));
    return Exchange(
        Packet(kProgramRow, RowArgs(arrayId, row, Bytes(data.begin() + offset, data.end()))));
  }

  // Stops at the first enumeration that finds the device in some mode. The limit of 10 keeps a
  // device that never returns from hanging the test; callers check CurrentMode afterwards.
  void EnumerateUntilPresent() {
    for (int i = 0; i < 10 && device_.Enumerate() == Mode::Absent; ++i) {
    }
  }

  SimulatedDevice device_;
};

// 0x906E is the published check value of CRC-16/X-25 for these nine digits. The sum checksum is
// the two's complement of the byte sum in 16 bits: 0x01 + 0x38 = 0x39, and 0x10000 - 0x39 =
// 0xFFC7.
TEST(PacketChecksums, KnownAnswers) {
  const std::string digits = "123456789";
  Bytes ascii(digits.begin(), digits.end());
  EXPECT_EQ(Crc16X25(ascii), 0x906E);
  EXPECT_EQ(Crc16X25(Bytes{0x01, 0x38, 0x00, 0x00}), 0xA009);
  EXPECT_EQ(Crc16X25(Bytes{0x01, 0x31, 0x00, 0x00}), 0x3C17);
  EXPECT_EQ(SumChecksum(Bytes{0x01, 0x38, 0x00, 0x00}), 0xFFC7);
  EXPECT_EQ(SumChecksum(Bytes{}), 0x0000);
}

TEST(PacketChecksums, ByteWiseCrcAgreesWithBitByBitOnRandomData) {
  // The fixed seed gives the same data on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (size_t length : {0u, 1u, 7u, 63u, 512u}) {
    Bytes data(length);
    for (auto &b : data) b = static_cast<uint8_t>(rng());
    EXPECT_EQ(Crc16X25(data), test::ReferenceCrc(data)) << length;
  }
}

TEST_F(SimulatedDeviceTest, EnterBootloader_AnswersIdentityInFifteenBytes) {
  // The identity is silicon ID 0x1E9602A8 low byte first, then revision 0x00, then bootloader
  // version 0x010214 in three bytes, also low byte first.
  Bytes expected = Ok({0xA8, 0x02, 0x96, 0x1E, 0x00, 0x14, 0x02, 0x01});
  ASSERT_EQ(expected.size(), 15u);
  EXPECT_EQ(Exchange({0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x17}), expected);
}

TEST(SimulatedDeviceCrc, EnterBootloader_ChecksCrcAndAnswersCrcHighByteFirst) {
  SimulatedDevice device(TwoArrays(ChecksumType::Crc16));
  device.Enumerate();
  // The CRC 0xA009 travels high byte first, as A0 09, while the sum 0xFFC7 travels low byte first,
  // as C7 FF.
  ASSERT_TRUE(device.Write(Bytes{0x01, 0x38, 0x00, 0x00, 0xA0, 0x09, 0x17}));
  std::array<uint8_t, 15> in{};
  ASSERT_EQ(device.Read(in), 15);
  EXPECT_EQ(Bytes(in.begin(), in.end()),
            Ok({0xA8, 0x02, 0x96, 0x1E, 0x00, 0x14, 0x02, 0x01}, ChecksumType::Crc16));

  ASSERT_TRUE(device.Write(Bytes{0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x17}));  // sum: wrong here
  std::array<uint8_t, 7> bad{};
  ASSERT_EQ(device.Read(bad), 7);
  EXPECT_EQ(Bytes(bad.begin(), bad.end()), StatusOnly(kStatusBadChecksum, ChecksumType::Crc16));
}

TEST_F(SimulatedDeviceTest, MalformedPackets_GetAnErrorStatusAndNoData) {
  struct Case {
    const char *name;
    Bytes report;
    uint8_t status;
  };
  // Each frame is wrong in one respect so that its status has a single cause. The start byte case
  // carries the sum that fits its changed byte (0x02 + 0x38 = 0x3A, giving 0xFFC6), and the length
  // case likewise carries 0xFF87; otherwise a bad checksum could explain the refusal.
  const Case cases[] = {
      {"too short", {0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF}, kStatusBadFrame},
      {"start byte", {0x02, 0x38, 0x00, 0x00, 0xC6, 0xFF, 0x17}, kStatusBadFrame},
      {"length past the report", {0x01, 0x38, 0x40, 0x00, 0x87, 0xFF, 0x17}, kStatusBadFrame},
      {"end byte", {0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x16}, kStatusBadFrame},
      {"checksum", {0x01, 0x38, 0x00, 0x00, 0xC8, 0xFF, 0x17}, kStatusBadChecksum},
      {"CRC on a sum device", {0x01, 0x38, 0x00, 0x00, 0xA0, 0x09, 0x17}, kStatusBadChecksum},
      {"command below the set", Packet(0x30, {}), kStatusUnknownCommand},
      {"command above the set", Packet(0x3C, {}), kStatusUnknownCommand},
      {"Get Flash Size without array", Packet(kGetFlashSize, {}), kStatusBadLength},
      {"Enter with data", Packet(kEnter, {0x00}), kStatusBadLength},
      {"Program Row without row number", Packet(kProgramRow, {0x00, 0x01}), kStatusBadLength},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(device_.Write(c.report)) << c.name;  // unpadded: the frame must fit as it is
    std::array<uint8_t, 16> in{};
    int n = device_.Read(in);
    // A failed read returns -1; the max turns that into an empty range, so the case fails by name
    // instead of building an invalid range.
    EXPECT_EQ(Bytes(in.begin(), in.begin() + std::max(n, 0)), StatusOnly(c.status)) << c.name;
  }
}

// The answer holds the first and last row number, low byte first. ID 1 lies in the gap between the
// arrays and ID 4 above the highest one.
TEST_F(SimulatedDeviceTest, GetFlashSize_ReportsEachArraysRowsAndRefusesMissingOnes) {
  EXPECT_EQ(Exchange(Packet(kGetFlashSize, {0})), Ok({0x00, 0x00, 0x0F, 0x00}));
  EXPECT_EQ(Exchange(Packet(kGetFlashSize, {2})), Ok({0x10, 0x00, 0x1F, 0x00}));
  EXPECT_EQ(Exchange(Packet(kGetFlashSize, {1})), StatusOnly(kStatusBadArray));
  EXPECT_EQ(Exchange(Packet(kGetFlashSize, {4})), StatusOnly(kStatusBadArray));
}

TEST_F(SimulatedDeviceTest, ProgramRow_JoinsSendDataAndVerifyRowAnswersTheRowChecksum) {
  Bytes data = Pattern(128, 0x41);
  EXPECT_EQ(ProgramRow(2, 0x0011, data), Ok({}));
  EXPECT_EQ(device_.Row(2, 0x0011), data);
  // The row checksum is the two's complement of the byte sum, kept to one byte. The bytes 0x41 to
  // 0xC0 add up to 0x4040, so sum is 0x40 and the answer 0xC0.
  uint8_t sum = static_cast<uint8_t>(std::accumulate(data.begin(), data.end(), 0u));
  EXPECT_EQ(Exchange(Packet(kVerifyRow, RowArgs(2, 0x0011))),
            Ok({static_cast<uint8_t>(0x100 - sum)}));

  EXPECT_EQ(Exchange(Packet(kEraseRow, RowArgs(2, 0x0011))), Ok({}));
  EXPECT_EQ(device_.Row(2, 0x0011), Bytes(128, kErasedByte));
  // The 128 erased bytes add up to a multiple of 256, so their checksum is 0x00.
  EXPECT_EQ(Exchange(Packet(kVerifyRow, RowArgs(2, 0x0011))), Ok({0x00}));
}

TEST_F(SimulatedDeviceTest, ProgramRow_ShortRowLeavesTheRestErased) {
  // The row is filled first so that old bytes left behind by the short write would show up as
  // 0xAA.
  device_.SetRow(0, 3, Bytes(64, 0xAA));
  EXPECT_EQ(ProgramRow(0, 3, Pattern(10, 1)), Ok({}));
  Bytes expected = Pattern(10, 1);
  expected.resize(64, kErasedByte);
  EXPECT_EQ(device_.Row(0, 3), expected);
}

// Row 0x000F exists, but in array 0, so the limits have to be those of the addressed array; 0x0020
// is one past the end of array 2. For array 3 the array is reported, although row 0x0010 exists
// elsewhere.
TEST_F(SimulatedDeviceTest, RowCommands_RefuseRowsOutsideTheFlash) {
  for (uint8_t command : {kProgramRow, kEraseRow, kVerifyRow}) {
    EXPECT_EQ(Exchange(Packet(command, RowArgs(2, 0x000F))), StatusOnly(kStatusBadRow)) << +command;
    EXPECT_EQ(Exchange(Packet(command, RowArgs(2, 0x0020))), StatusOnly(kStatusBadRow)) << +command;
    EXPECT_EQ(Exchange(Packet(command, RowArgs(3, 0x0010))), StatusOnly(kStatusBadArray))
        << +command;
  }
  EXPECT_EQ(ProgramRow(0, 0x000F, Pattern(64, 0)), Ok({}));  // the last row exists
}

// The 65 bytes go as 53 in Send Data, which is accepted, and 12 in Program Row, which is refused
// because array 0 has rows of 64. Send Data names no array, so on its own it is held only to the
// widest row, 128 bytes, and 129 are too many. After either refusal the collected bytes must be
// gone, or the next row would start with them.
TEST_F(SimulatedDeviceTest, ProgramRow_RefusesMoreDataThanTheRowHolds) {
  Bytes before = device_.Row(0, 1);
  EXPECT_EQ(ProgramRow(0, 1, Pattern(65, 0)), StatusOnly(kStatusRowTooLong));
  EXPECT_EQ(device_.Row(0, 1), before);
  // Send Data alone overflowing the widest row.
  EXPECT_EQ(Exchange(Packet(kSendData, Pattern(129, 0))), StatusOnly(kStatusRowTooLong));
  // Neither leaves anything behind for the next row.
  EXPECT_EQ(ProgramRow(0, 1, Pattern(64, 9)), Ok({}));
  EXPECT_EQ(device_.Row(0, 1), Pattern(64, 9));
}

// Two applications are configured, so number 2 is the first one refused. When row 0 loses its
// descriptor, the first status byte goes from 0x00 to 0x01 while the Verify Checksum answer goes
// the other way, from 0x01 to 0x00.
TEST_F(SimulatedDeviceTest, ApplicationStatus_ReportsValidityAndTheActiveApplication) {
  EXPECT_EQ(Exchange(Packet(kGetAppStatus, {0})), Ok({0x00, 0x00}));
  EXPECT_EQ(Exchange(Packet(kSetActiveApp, {1})), Ok({}));
  EXPECT_EQ(Exchange(Packet(kGetAppStatus, {1})), Ok({0x00, 0x01}));
  EXPECT_EQ(Exchange(Packet(kGetAppStatus, {2})), StatusOnly(kStatusBadApplication));
  EXPECT_EQ(Exchange(Packet(kSetActiveApp, {2})), StatusOnly(kStatusBadApplication));
  EXPECT_EQ(Exchange(Packet(kVerifyChecksum, {})), Ok({0x01}));

  EXPECT_EQ(ProgramRow(0, 0, Pattern(64, 0)), Ok({}));  // no descriptor any more
  EXPECT_EQ(Exchange(Packet(kVerifyChecksum, {})), Ok({0x00}));
  EXPECT_EQ(Exchange(Packet(kGetAppStatus, {0})), Ok({0x01, 0x00}));
}

TEST(SimulatedDeviceAppMode, RestartRequest_ReturnsAsBootloaderAfterSomeEnumerations) {
  SimulatedDevice device(DeviceConfig{});
  EXPECT_EQ(device.Enumerate(), Mode::Application);
  EXPECT_EQ(device.ProductId(), 0x0019);
  std::array<uint8_t, 18> descriptor{};
  ASSERT_EQ(device.ReadDeviceDescriptor(descriptor), 18);
  EXPECT_EQ(Bytes(descriptor.begin(), descriptor.end()), Descriptor(0x0302));
  EXPECT_FALSE(device.Write(Packet(kEnter, {})));  // no HID interface in this mode

  // A control request other than the restart request has to be refused and must not restart the
  // device.
  const uint8_t other[8] = {0x40, 0x34, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(device.ControlRequest(other));
  uint32_t generation = device.Generation();
  EXPECT_TRUE(device.ControlRequest(kRestartRequestBytes));
  // The generation changes as soon as the request is accepted, before the next enumeration, and
  // from then on the descriptor can no longer be read.
  EXPECT_NE(device.Generation(), generation);
  EXPECT_EQ(device.ReadDeviceDescriptor(descriptor), -1);
  EXPECT_EQ(device.Enumerate(), Mode::Absent);
  EXPECT_EQ(device.Enumerate(), Mode::Absent);
  EXPECT_EQ(device.Enumerate(), Mode::Bootloader);
  EXPECT_EQ(device.ProductId(), 0x001A);
}

// The enumeration count and the time both have to run out. The single absent enumeration is used
// up in the first pass of the loop, yet the device stays away; with a whole hour to wait, the
// speed of the test run does not matter.
TEST(SimulatedDeviceAppMode, RestartRequest_WithAnAbsentTimeStaysAwayPastItsEnumerations) {
  DeviceConfig config;
  config.absentEnumerations = 1;
  config.absentTime = std::chrono::hours(1);
  SimulatedDevice device(config);
  EXPECT_TRUE(device.ControlRequest(kRestartRequestBytes));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device.Enumerate(), Mode::Absent);
  EXPECT_EQ(device.CurrentMode(), Mode::Absent);
  EXPECT_EQ(device.ProductId(), 0);
}

TEST_F(SimulatedDeviceTest, ExitBootloader_StartsTheNewApplicationWithItsVersion) {
  Exchange(Packet(kEnter, {}));
  Bytes row0 = Descriptor(0x0303);
  // The row has to reach its full 64 bytes before the next line, because the checksum is worked
  // out from its contents.
  row0.resize(64, 0x5A);
  StoreAppChecksum(row0, AppChecksumOfRow(0, 0, row0, true));  // the only row not erased
  EXPECT_EQ(ProgramRow(0, 0, row0), Ok({}));
  // Exit Bootloader gets no response, so the packet is written directly instead of through
  // Exchange, and the next line checks that nothing is waiting.
  EXPECT_TRUE(device_.Write(Packet(kExit, {0x00})));
  EXPECT_FALSE(device_.HasPendingResponse());
  EXPECT_EQ(device_.Enumerate(), Mode::Absent);
  EXPECT_EQ(device_.Enumerate(), Mode::Absent);
  EXPECT_EQ(device_.Enumerate(), Mode::Application);
  std::array<uint8_t, 18> descriptor{};
  ASSERT_EQ(device_.ReadDeviceDescriptor(descriptor), 18);
  EXPECT_EQ(Bytes(descriptor.begin(), descriptor.end()), Descriptor(0x0303));
  EXPECT_EQ(device_.ApplicationVersion(), 0x0303);
}

// Each case starts from a valid application, spoils one thing and checks that the validity answer
// drops before the exit. The device then still restarts, but has to come back as a bootloader.
TEST_F(SimulatedDeviceTest, ExitBootloader_StaysInBootloaderWithoutAValidApplication) {
  struct Case {
    const char *name;
    std::function<void()> spoil;
  };
  // The rows are programmed without storing a new checksum, so even a change in the other array
  // makes the application invalid. The last case leaves the covered data alone and flips one bit
  // of the stored checksum.
  const Case cases[] = {
      {"row 0 holds no descriptor", [this] { ProgramRow(0, 0, Pattern(64, 0)); }},
      {"a row of array 0 changed", [this] { ProgramRow(0, 5, Pattern(4, 1)); }},
      {"a row of another array changed", [this] { ProgramRow(2, 0x1F, Pattern(8, 1)); }},
      {"the stored checksum changed",
       [this] {
         Bytes row0 = device_.Row(0, 0);
         row0[kAppChecksumOffset] ^= 0x01;
         ProgramRow(0, 0, row0);
       }},
  };
  for (const Case &c : cases) {
    Exchange(Packet(kEnter, {}));
    EXPECT_EQ(Exchange(Packet(kVerifyChecksum, {})), Ok({0x01})) << c.name;
    c.spoil();
    EXPECT_EQ(Exchange(Packet(kVerifyChecksum, {})), Ok({0x00})) << c.name;
    EXPECT_TRUE(device_.Write(Packet(kExit, {0x00})));
    EnumerateUntilPresent();
    EXPECT_EQ(device_.CurrentMode(), Mode::Bootloader) << c.name;
    // Put a good application back for the next case.
    device_.InstallApplication(0x0302);
  }
}

// Errors leave the flash as it was, so they change nothing of its validity.
TEST_F(SimulatedDeviceTest, RefusedRowCommands_LeaveTheApplicationValid) {
  // The first command is well formed and is stopped only by the armed status. The second is a
  // fragment that Exchange pads with zeros, so it has no valid end byte.
  device_.AnswerStatusToNthPacket(1, 0x42);
  Exchange(Packet(kProgramRow, RowArgs(0, 5, Pattern(4, 1))));
  Exchange({0x01, 0x39, 0x00});
  EXPECT_EQ(Exchange(Packet(kVerifyChecksum, {})), Ok({0x01}));
  EXPECT_TRUE(device_.ApplicationValid());
}

TEST_F(SimulatedDeviceTest, WriteAndReadFaults_HitTheNthCallOnly) {
  device_.FailNthWrite(2);
  EXPECT_TRUE(device_.Write(Packet(kEnter, {})));
  EXPECT_FALSE(device_.Write(Packet(kEnter, {})));
  EXPECT_TRUE(device_.Write(Packet(kEnter, {})));
  // A failed write does not reach the device and is not counted as a packet.
  EXPECT_EQ(device_.PacketsReceived(), 2u);

  // A failed read leaves the response waiting. Although two Enter packets were accepted, only one
  // response can be taken: a new one does not queue behind an unread one.
  device_.FailNthRead(1);
  std::array<uint8_t, 15> in{};
  EXPECT_EQ(device_.Read(in), -1);
  EXPECT_EQ(device_.Read(in), 15);  // the response waited
  EXPECT_EQ(device_.Read(in), 0);   // and was taken once
}

TEST_F(SimulatedDeviceTest, InjectedStatus_IsAnsweredAndTheCommandNotCarriedOut) {
  Bytes before = device_.Row(0, 2);
  // Packets count from the moment of arming: Send Data is the first and Program Row the second.
  device_.AnswerStatusToNthPacket(2, 0x42);
  EXPECT_EQ(Exchange(Packet(kSendData, Pattern(53, 0))), Ok({}));
  EXPECT_EQ(Exchange(Packet(kProgramRow, RowArgs(0, 2, Pattern(11, 0)))), StatusOnly(0x42));
  EXPECT_EQ(device_.Row(0, 2), before);

  // A status tied to a command is repeated for that command until ClearFaults, unlike one tied to
  // the Nth packet, and other commands are answered as usual.
  device_.AnswerStatusToCommand(kGetAppStatus, kStatusAppStatusUnsupported);
  EXPECT_EQ(Exchange(Packet(kGetAppStatus, {0})), StatusOnly(0x05));
  EXPECT_EQ(Exchange(Packet(kGetAppStatus, {0})), StatusOnly(0x05));
  EXPECT_EQ(Exchange(Packet(kGetFlashSize, {0})), Ok({0x00, 0x00, 0x0F, 0x00}));
  device_.ClearFaults();
  EXPECT_EQ(Exchange(Packet(kGetAppStatus, {0})).at(1), 0x00);
}

TEST_F(SimulatedDeviceTest, GarbledResponse_BreaksOnlyTheChosenField) {
  struct Case {
    Garble how;
    size_t offset;
    uint8_t value;
  };
  const Bytes good = Ok({0xA8, 0x02, 0x96, 0x1E, 0x00, 0x14, 0x02, 0x01});
  for (Case c : {Case{Garble::StartByte, 0, 0x02}, Case{Garble::EndByte, 14, 0x16},
                 Case{Garble::LengthField, 2, 0x09}}) {
    // Counting starts again with each arming, so in each pass the first answer is good and the
    // second garbled. The checksum is not adjusted to the changed field, so the other bytes stay
    // as they were.
    device_.GarbleNthResponse(2, c.how);
    EXPECT_EQ(Exchange(Packet(kEnter, {})), good);
    Bytes expected = good;
    expected[c.offset] = c.value;
    EXPECT_EQ(Exchange(Packet(kEnter, {})), expected);
  }
}

TEST_F(SimulatedDeviceTest, SilentDevice_NeitherAnswersNorActs) {
  // Silence begins with the second packet and lasts until ClearFaults. Writes still succeed, so a
  // host notices it only by the missing answer.
  device_.GoSilentAtNthPacket(2);
  EXPECT_EQ(Exchange(Packet(kEnter, {})).size(), 15u);
  Bytes before = device_.Row(0, 4);
  EXPECT_EQ(Exchange(Packet(kProgramRow, RowArgs(0, 4, Pattern(4, 1)))), Bytes{});
  EXPECT_EQ(Exchange(Packet(kEnter, {})), Bytes{});
  EXPECT_EQ(device_.Row(0, 4), before);
  device_.ClearFaults();
  EXPECT_EQ(Exchange(Packet(kEnter, {})).size(), 15u);
}

TEST_F(SimulatedDeviceTest, ReportedIdentity_CanBeChanged) {
  device_.SetReportedSiliconId(0x11223344);
  device_.SetReportedSiliconRevision(0x05);
  device_.SetReportedBootloaderVersion(0x020000);
  // The numbers go out low byte first: 0x11223344 as 44 33 22 11 and version 0x020000 as 00 00 02.
  EXPECT_EQ(Exchange(Packet(kEnter, {})), Ok({0x44, 0x33, 0x22, 0x11, 0x05, 0x00, 0x00, 0x02}));
}

TEST(SimulatedDeviceAppMode, ShortenedDescriptorRead_HitsOnlyTheNthRead) {
  SimulatedDevice device;
  device.ShortenNthDescriptorRead(1, 8);
  std::array<uint8_t, 18> d{};
  EXPECT_EQ(device.ReadDeviceDescriptor(d), 8);
  EXPECT_EQ(device.ReadDeviceDescriptor(d), 18);
}

TEST_F(SimulatedDeviceTest, Traffic_RecordsPacketsAsFramedAndResponsesInOrder) {
  Bytes enter = Packet(kEnter, {});
  Bytes flash = Packet(kGetFlashSize, {2});
  Bytes enterAnswer = Exchange(enter);  // sent padded to 64 bytes
  Bytes flashAnswer = Exchange(flash);
  using D = TrafficEntry::Direction;
  std::vector<TrafficEntry> t = device_.Traffic();
  ASSERT_EQ(t.size(), 4u);
  // The 7-byte frame is recorded, not the 64-byte report that carried it.
  EXPECT_TRUE(t[0].direction == D::HostToDevice && t[0].bytes == enter);
  EXPECT_TRUE(t[1].direction == D::DeviceToHost && t[1].bytes == enterAnswer);
  EXPECT_TRUE(t[2].direction == D::HostToDevice && t[2].bytes == flash);
  EXPECT_TRUE(t[3].direction == D::DeviceToHost && t[3].bytes == flashAnswer);

  device_.ClearTraffic();
  device_.SetRecording(false);
  Exchange(enter);
  EXPECT_TRUE(device_.Traffic().empty());
  // Neither clearing the traffic nor switching off recording touches the packet count: two packets
  // before and one after make 3.
  EXPECT_EQ(device_.PacketsReceived(), 3u);
}

// The three layouts have a row size of 0, a last row (4) before the first (5), and a row size of
// 513. In the last check the rows 0 to 1 and 2 to 3 do not overlap, so the repeated array ID alone
// is the reason for refusal.
TEST(SimulatedDeviceConfig, RejectsImpossibleFlashLayouts) {
  for (FlashArray bad :
       {FlashArray{0, 0, 0, 0}, FlashArray{0, 5, 4, 64}, FlashArray{0, 0, 0, 513}}) {
    DeviceConfig c;
    c.arrays = {bad};
    EXPECT_THROW(SimulatedDevice{c}, std::invalid_argument);
  }
  DeviceConfig twice;
  twice.arrays = {FlashArray{1, 0, 1, 64}, FlashArray{1, 2, 3, 64}};
  EXPECT_THROW(SimulatedDevice{twice}, std::invalid_argument);
}

}  // namespace
}  // namespace tarnwick::sim
