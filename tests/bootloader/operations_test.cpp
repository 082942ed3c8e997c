/*
 * Drives a BootloadSession against a fake transport and checks the result, the packets sent and
 * the state left behind. A test either queues the exact responses it needs or attaches a fake
 * device that answers by command; queued responses are used first. The fixture's Start runs the
 * opening exchange and forgets its packet, so later checks see only what the tested operation
 * sent. Row operations ask for the array's row range before their own command unless the session
 * already knows it, which is why queues and packet lists often begin with that exchange.
 */
#include <tarnwick/cybtldr.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <numeric>
#include <string>
#include <vector>

#include "bootload_session.h"
#include "fake_transport.h"

namespace tarnwick::bootloader {
namespace {

using test::Bytes;
using test::FakeDevice;
using test::FakeDeviceConfig;
using test::FakeTransport;
using test::Response;

constexpr uint32_t kSiliconId = 0x0A1B2C3D;
constexpr uint8_t kSiliconRev = 4;

constexpr uint8_t kGetFlashSize = test::CodeOf(Command::GetFlashSize);
constexpr uint8_t kEraseRow = test::CodeOf(Command::EraseRow);
constexpr uint8_t kSendData = test::CodeOf(Command::SendData);
constexpr uint8_t kProgramRow = test::CodeOf(Command::ProgramRow);
constexpr uint8_t kVerifyRow = test::CodeOf(Command::VerifyRow);
constexpr uint8_t kExit = test::CodeOf(Command::ExitBootLoader);

// Device data has its low bytes first: 0x0A1B2C3D goes out as 3D 2C 1B 0A, then the revision, then
// three version bytes, 14 02 01 for 0x010214.
Bytes EnterResponse(uint32_t id, uint8_t rev, uint32_t version, uint8_t status = 0) {
  return Response(status, {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                           static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24), rev,
                           static_cast<uint8_t>(version), static_cast<uint8_t>(version >> 8),
                           static_cast<uint8_t>(version >> 16)});
}

Bytes FlashSizeResponse(uint16_t first, uint16_t last) {
  return Response(0, {static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8),
                      static_cast<uint8_t>(last), static_cast<uint8_t>(last >> 8)});
}

// The operations on a session of the test's own; c_front_test.cpp checks that
// the CyBtldr_ functions hand theirs to the process-wide one.
class OperationsTest : public ::testing::Test {
 protected:
  // Starts a bootload with a matching device; forgets the Enter exchange.
  void Start() {
    // The queued response is used before any device attached with UseDevice, so the two calls can
    // come in either order. A failing assertion here only leaves this helper, not the test that
    // called it.
    fake_.responses.push_back(EnterResponse(kSiliconId, kSiliconRev, 0x010214));
    ASSERT_EQ(session_.Start(fake_.record(), kSiliconId, kSiliconRev, nullptr), Success);
    fake_.writes.clear();
  }

  void UseDevice(FakeDeviceConfig config = {}) {
    device_ = std::make_shared<FakeDevice>(config);
    fake_.device = [device = device_](const Bytes &command) { return device->Answer(command); };
  }

  BootloadSession session_;
  FakeTransport fake_;
  std::shared_ptr<FakeDevice> device_;
};

TEST_F(OperationsTest, Start_OpensSendsEnterBootloaderAndReportsTheVersion) {
  fake_.responses.push_back(EnterResponse(kSiliconId, kSiliconRev, 0x010214));
  uint32_t version = 0;
  EXPECT_EQ(session_.Start(fake_.record(), kSiliconId, kSiliconRev, &version), Success);
  EXPECT_EQ(fake_.opens, 1);
  // A packet is 01, the command, a length of two bytes, the data, a checksum of two bytes and 17.
  // The checksum is the negated sum of what stands before it: 01 + 38 is 0x39, and 0x10000 - 0x39
  // is 0xFFC7, sent as C7 FF.
  EXPECT_EQ(fake_.writes, (std::vector<Bytes>{{0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x17}}));
  EXPECT_EQ(version, 0x010214u);
  EXPECT_EQ(session_.transport(), fake_.record());
}

TEST_F(OperationsTest, Start_ChecksIdentityBeforeVersionAndStoresTheVersionFirst) {
  struct Case {
    std::string name;
    uint32_t id;
    uint8_t rev;
    uint32_t version;
    BootloadResult expected;
  };
  // The major version is the third byte, so 0x01FFFF is major 1 and passes. The first two cases
  // are wrong in both respects and must name the device, which fixes the order of the checks; the
  // version is expected in the output even then.
  const std::vector<Case> cases = {
      {"other silicon ID, bad version too", 0x0A1B2C3E, kSiliconRev, 0x020000, DeviceMismatch},
      {"other revision, bad version too", kSiliconId, 5, 0x000001, DeviceMismatch},
      {"major version 0", kSiliconId, kSiliconRev, 0x00FFFF, VersionMismatch},
      {"major version 2", kSiliconId, kSiliconRev, 0x020000, VersionMismatch},
      {"major version 1", kSiliconId, kSiliconRev, 0x01FFFF, Success},
  };
  for (const Case &c : cases) {
    fake_.responses = {EnterResponse(c.id, c.rev, c.version)};
    uint32_t version = 0xDEADBEEF;
    EXPECT_EQ(session_.Start(fake_.record(), kSiliconId, kSiliconRev, &version), c.expected)
        << c.name;
    EXPECT_EQ(version, c.version) << c.name;
  }
}

TEST_F(OperationsTest, Start_PassesOnBadResponsesWithoutTouchingTheVersion) {
  fake_.responses = {EnterResponse(kSiliconId, kSiliconRev, 0x010214, 0x0B)};
  uint32_t version = 0xDEADBEEF;
  EXPECT_EQ(session_.Start(fake_.record(), kSiliconId, kSiliconRev, &version),
            DeviceStatusFlag + 0x0B);
  Bytes badEnd = EnterResponse(kSiliconId, kSiliconRev, 0x010214);
  // The last byte is normally the end mark 17. With 0 there the response is refused as a whole,
  // and the version in it is not passed on.
  badEnd.back() = 0;
  fake_.responses = {badEnd};
  EXPECT_EQ(session_.Start(fake_.record(), kSiliconId, kSiliconRev, &version), DataError);
  EXPECT_EQ(version, 0xDEADBEEF);
}

TEST_F(OperationsTest, Start_FailingOpenWritesNothingAndLeavesTheTransportCurrent) {
  fake_.openResult = -1;
  EXPECT_EQ(session_.Start(fake_.record(), kSiliconId, kSiliconRev, nullptr), -1);
  EXPECT_TRUE(fake_.writes.empty());
  EXPECT_EQ(session_.transport(), fake_.record());
  // A positive callback result is combined with the flag. -1 has all its bits set, so the flag
  // would not change it and it comes back as -1.
  fake_.openResult = 5;
  EXPECT_EQ(session_.Start(fake_.record(), kSiliconId, kSiliconRev, nullptr),
            CommunicationErrorFlag | 5);
}

TEST_F(OperationsTest, Start_ClearsTheRowRangesOfTheLastBootload) {
  UseDevice();
  Start();
  ASSERT_EQ(session_.EraseRow(0, 1), Success);
  Start();
  ASSERT_EQ(session_.EraseRow(0, 1), Success);
  // Start clears the recorded packets, so this counts only what followed the second one: the range
  // learned in the first bootload was not used again.
  EXPECT_EQ(fake_.WritesOf(kGetFlashSize).size(), 1u);
}

TEST_F(OperationsTest, FailingCallback_IsReturnedWithTheCommunicationFlag) {
  Start();
  fake_.readFailureFor[0x31] = 7;
  EXPECT_EQ(session_.VerifyApplication(), CommunicationErrorFlag | 7);
  fake_.writeFailureFor[0x36] = -1;
  const int readsBefore = fake_.reads;
  EXPECT_EQ(session_.SetApplicationStatus(1), -1);
  EXPECT_EQ(fake_.reads, readsBefore) << "no read after a failed write";
  EXPECT_EQ(session_.transport(), fake_.record());
}

TEST_F(OperationsTest, GetApplicationStatus_WritesOutputsOnSuccessOnly) {
  Start();
  // The second response carries data along with its status 5. The outputs keep 0xEE all the same,
  // which shows that the status decides before the data is handed on.
  fake_.responses = {Response(0, {0x00, 0x01}), Response(5, {0x01, 0x00})};
  uint8_t valid = 0xEE;
  uint8_t active = 0xEE;
  EXPECT_EQ(session_.GetApplicationStatus(2, &valid, &active), Success);
  EXPECT_EQ(fake_.writes.back(), (Bytes{0x01, 0x33, 0x01, 0x00, 0x02, 0xC9, 0xFF, 0x17}));
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(active, 1);
  valid = active = 0xEE;
  EXPECT_EQ(session_.GetApplicationStatus(2, &valid, &active), DeviceStatusFlag + 5);
  EXPECT_EQ(valid, 0xEE);
  EXPECT_EQ(active, 0xEE);
}

TEST_F(OperationsTest, VerifyApplication_FailsOnlyWhenTheDeviceSaysZero) {
  Start();
  for (auto [byte, expected] : std::vector<std::pair<uint8_t, BootloadResult>>{
           {0x00, ChecksumMismatch}, {0x01, Success}, {0xFF, Success}}) {
    fake_.responses = {Response(0, {byte})};
    EXPECT_EQ(session_.VerifyApplication(), expected) << int{byte};
  }
}

TEST_F(OperationsTest, VerifyRow_ComparesTheDeviceChecksumWithTheExpectedOne) {
  Start();
  // Three responses for two calls: the first VerifyRow asks for the row range, the second finds it
  // stored. An extra ask would take the checksum meant for the row.
  fake_.responses = {FlashSizeResponse(0, 10), Response(0, {0x5A}), Response(0, {0x5A})};
  EXPECT_EQ(session_.VerifyRow(0, 3, 0x5A), Success);
  EXPECT_EQ(session_.VerifyRow(0, 3, 0x5B), ChecksumMismatch);
  ASSERT_EQ(fake_.WritesOf(kVerifyRow).size(), 2u);
  EXPECT_EQ(fake_.WritesOf(kVerifyRow).back(),
            (Bytes{0x01, 0x3A, 0x03, 0x00, 0x00, 0x03, 0x00, 0xBF, 0xFF, 0x17}));
}

TEST_F(OperationsTest, CheckRowRange_AsksEachArrayOncePerBootload) {
  UseDevice();
  Start();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(session_.EraseRow(0, 1), Success);
    ASSERT_EQ(session_.VerifyRow(1, 1, 0), Success);
  }
  // Six row operations, two asks, one per array. Byte 4 is the first data byte of a packet, here
  // the array number.
  const auto asks = fake_.WritesOf(kGetFlashSize);
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[0][4], 0);
  EXPECT_EQ(asks[1][4], 1);
}

TEST_F(OperationsTest, CheckRowRange_AsksAgainForAnArrayReportedAsRowsZeroToZero) {
  // A range of 0 to 0 looks the same as an entry that was never filled, so it is not taken as
  // known: three calls give three asks. The last answer refuses row 1, hence only two erases.
  UseDevice({.firstRow = 0, .lastRow = 0});
  Start();
  EXPECT_EQ(session_.EraseRow(2, 0), Success);
  EXPECT_EQ(session_.EraseRow(2, 0), Success);
  EXPECT_EQ(session_.EraseRow(2, 1), RowOutOfRange);
  EXPECT_EQ(fake_.WritesOf(kGetFlashSize).size(), 3u);
  EXPECT_EQ(fake_.WritesOf(kEraseRow).size(), 2u);
}

TEST_F(OperationsTest, CheckRowRange_AcceptsBothEndsAndRefusesRowsOutsideWithoutSending) {
  UseDevice({.firstRow = 16, .lastRow = 511});
  Start();
  EXPECT_EQ(session_.EraseRow(3, 16), Success);
  EXPECT_EQ(session_.EraseRow(3, 511), Success);
  EXPECT_EQ(session_.EraseRow(3, 15), RowOutOfRange);
  EXPECT_EQ(session_.VerifyRow(3, 512, 0), RowOutOfRange);
  const uint8_t data[] = {1};
  EXPECT_EQ(session_.ProgramRow(3, 0xFFFF, data, 1), RowOutOfRange);
  EXPECT_EQ(fake_.WritesOf(kEraseRow).size(), 2u);
  EXPECT_FALSE(fake_.Sent(kVerifyRow));
  EXPECT_FALSE(fake_.Sent(kProgramRow));
}

TEST_F(OperationsTest, CheckRowRange_RefusesArrayFourAndAboveBeforeWriting) {
  Start();
  const uint8_t data[] = {1};
  for (uint8_t array : {4, 5, 255}) {
    EXPECT_EQ(session_.EraseRow(array, 0), ArrayOutOfRange);
    EXPECT_EQ(session_.VerifyRow(array, 0, 0), ArrayOutOfRange);
    EXPECT_EQ(session_.ProgramRow(array, 0, data, 1), ArrayOutOfRange);
  }
  EXPECT_TRUE(fake_.writes.empty());
}

TEST_F(OperationsTest, CheckRowRange_LeavesTheEntryEmptyWhenTheAskFails) {
  Start();
  // The failed answer has the right number of data bytes, so its status alone keeps the range from
  // being stored. The next call asks again, gets 0 to 9, and the last response answers the erase.
  fake_.responses = {Response(0x0C, {0, 0, 0, 0}), FlashSizeResponse(0, 9), Response(0)};
  EXPECT_EQ(session_.EraseRow(1, 2), DeviceStatusFlag + 0x0C);
  EXPECT_TRUE(session_.rowRanges().Get(1).Empty());
  EXPECT_EQ(session_.EraseRow(1, 2), Success);
  EXPECT_EQ(fake_.WritesOf(kGetFlashSize).size(), 2u);
  EXPECT_EQ(session_.rowRanges().Get(1).last, 9);
}

struct SplitCase {
  uint32_t maxPacketLength;
  uint16_t rowLength;
  std::vector<size_t> packetSizes;  // Send Data packets, then Program Row
};
void PrintTo(const SplitCase &c, std::ostream *out) {
  *out << "max" << c.maxPacketLength << "_row" << c.rowLength;
}

class ProgramRowSplitTest : public OperationsTest,
                            public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ProgramRowSplitTest, ProgramRow_SplitsRowsLongerThanOnePacket) {
  const SplitCase &c = GetParam();
  fake_.mutableRecord().maxPacketLength = c.maxPacketLength;
  // Row 0x0203 is 515, past the default last row of 0x1F, so the range is widened.
  UseDevice({.lastRow = 0x7FFF});
  Start();
  std::vector<uint8_t> row(c.rowLength);
  std::iota(row.begin(), row.end(), uint8_t{1});
  ASSERT_EQ(session_.ProgramRow(1, 0x0203, row.data(), c.rowLength), Success);

  std::vector<Bytes> packets = fake_.writes;
  ASSERT_GE(packets.size(), 2u);
  ASSERT_EQ(packets.front()[1], kGetFlashSize);
  packets.erase(packets.begin());
  std::vector<size_t> sizes;
  Bytes carried;
  for (size_t i = 0; i < packets.size(); ++i) {
    const Bytes &p = packets[i];
    sizes.push_back(p.size());
    EXPECT_LE(p.size(), c.maxPacketLength);
    const bool last = i + 1 == packets.size();
    ASSERT_EQ(p[1], last ? kProgramRow : kSendData) << "packet " << i;
    // Program Row has three bytes ahead of its data, the array and the row. The other 7 bytes
    // around the data are start, command, length, checksum and end, so the length field is the
    // packet size less 7.
    const size_t fields = last ? 3 : 0;
    EXPECT_EQ(p[2] | (p[3] << 8), p.size() - 7) << "length field of packet " << i;
    carried.insert(carried.end(), p.begin() + 4 + fields, p.end() - 3);
  }
  EXPECT_EQ(sizes, c.packetSizes);
  EXPECT_EQ(carried, Bytes(row.begin(), row.end()));
  EXPECT_EQ((Bytes{packets.back()[4], packets.back()[5], packets.back()[6]}),
            (Bytes{0x01, 0x03, 0x02}));
}

// A packet carries at most 11 data bytes fewer than the limit. With 64 that is 53: a row of 53
// goes in one Program Row of 53 + 10 = 63 bytes, while 54 sends 53 in a Send Data packet of 60 and
// leaves 1 byte for a Program Row of 11. Of 128 bytes, 53 + 53 go ahead and 22 remain, giving 60,
// 60 and 32. At the smallest limit, 12, one byte goes at a time.
INSTANTIATE_TEST_SUITE_P(Lengths, ProgramRowSplitTest,
                         ::testing::Values(SplitCase{64, 0, {10}}, SplitCase{64, 53, {63}},
                                           SplitCase{64, 54, {60, 11}},
                                           SplitCase{64, 128, {60, 60, 32}},
                                           SplitCase{64, 256, {60, 60, 60, 60, 54}},
                                           SplitCase{12, 2, {8, 11}}, SplitCase{512, 501, {511}},
                                           SplitCase{512, 502, {508, 11}}),
                         [](const ::testing::TestParamInfo<SplitCase> &param) {
                           return "max" + std::to_string(param.param.maxPacketLength) + "_row" +
                                  std::to_string(param.param.rowLength);
                         });

TEST_F(OperationsTest, ProgramRow_StopsAtTheFirstFailingSendData) {
  UseDevice({.failingCommand = kSendData, .failingStatus = 0x03});
  Start();
  // 128 bytes would take two Send Data packets at the limit of 64; one recorded means the failure
  // stopped the rest.
  const std::vector<uint8_t> row(128, 0x11);
  EXPECT_EQ(session_.ProgramRow(0, 1, row.data(), 128), DeviceStatusFlag + 3);
  EXPECT_EQ(fake_.WritesOf(kSendData).size(), 1u);
  EXPECT_FALSE(fake_.Sent(kProgramRow));
}

TEST_F(OperationsTest, ProgramRow_RefusesMissingDataBeforeSending) {
  Start();
  EXPECT_EQ(session_.ProgramRow(0, 1, nullptr, 4), DataError);
  EXPECT_TRUE(fake_.writes.empty());
}

TEST_F(OperationsTest, End_SendsExitWithoutReadingAndCloses) {
  Start();
  const int readsBefore = fake_.reads;
  EXPECT_EQ(session_.End(), Success);
  EXPECT_EQ(fake_.writes, (std::vector<Bytes>{{0x01, 0x3B, 0x01, 0x00, 0x00, 0xC3, 0xFF, 0x17}}));
  EXPECT_EQ(fake_.reads, readsBefore);
  EXPECT_EQ(fake_.closes, 1);
  EXPECT_EQ(session_.transport(), nullptr);
}

// End gives up the transport even when it fails, so a new Start is needed after it. When the exit
// command could not be written, the close callback is not called.
TEST_F(OperationsTest, End_WithAFailingWriteNeitherClosesNorKeepsTheTransport) {
  Start();
  fake_.writeFailureFor[kExit] = -1;
  EXPECT_EQ(session_.End(), -1);
  EXPECT_EQ(fake_.closes, 0);
  EXPECT_EQ(session_.transport(), nullptr);
}

TEST_F(OperationsTest, End_ReturnsAFailingClose) {
  Start();
  fake_.closeResult = 2;
  EXPECT_EQ(session_.End(), CommunicationErrorFlag | 2);
  EXPECT_EQ(session_.transport(), nullptr);
}

using Operation = std::function<BootloadResult(BootloadSession &)>;

// The operations that need a running bootload. Their arguments are acceptable in themselves, so a
// refusal comes from the transport. End has to stay last: it drops the transport, and an operation
// after it in a loop would give NoTransport instead of the result under test. The lambdas capture
// nothing, so data must be static.
const std::vector<std::pair<std::string, Operation>> &LaterOperations() {
  static const uint8_t data[] = {1, 2, 3};
  static const std::vector<std::pair<std::string, Operation>> ops = {
      {"GetApplicationStatus",
       [](BootloadSession &s) {
         uint8_t v = 0, a = 0;
         return s.GetApplicationStatus(0, &v, &a);
       }},
      {"SetApplicationStatus", [](BootloadSession &s) { return s.SetApplicationStatus(0); }},
      {"ProgramRow", [](BootloadSession &s) { return s.ProgramRow(0, 0, data, 3); }},
      {"EraseRow", [](BootloadSession &s) { return s.EraseRow(0, 0); }},
      {"VerifyRow", [](BootloadSession &s) { return s.VerifyRow(0, 0, 0); }},
      {"VerifyApplication", [](BootloadSession &s) { return s.VerifyApplication(); }},
      {"EndBootloadOperation", [](BootloadSession &s) { return s.End(); }},
  };
  return ops;
}

TEST_F(OperationsTest, OperationsWithoutABootload_ReturnNoTransportAndCallNothing) {
  for (const auto &[name, op] : LaterOperations()) {
    EXPECT_EQ(op(session_), NoTransport) << name << " before any Start";
  }
  Start();
  ASSERT_EQ(session_.End(), Success);
  fake_.writes.clear();
  for (const auto &[name, op] : LaterOperations()) {
    EXPECT_EQ(op(session_), NoTransport) << name << " after End";
  }
  EXPECT_TRUE(fake_.writes.empty());
  EXPECT_EQ(fake_.reads, 1);
  EXPECT_EQ(fake_.closes, 1);
}

TEST_F(OperationsTest, Start_RefusesAnUnusableTransportAndLeavesNoneCurrent) {
  Start();  // a previous bootload must not survive a refused Start
  BootloaderTransport missingRead = *fake_.record();
  // A record without a read callback is unusable, like a null pointer. Both refusals leave the
  // session without the transport of the bootload that was running, and neither opens anything.
  missingRead.read = nullptr;
  EXPECT_EQ(session_.Start(static_cast<const BootloaderTransport *>(nullptr), kSiliconId,
                           kSiliconRev, nullptr),
            NoTransport);
  EXPECT_EQ(session_.Start(&missingRead, kSiliconId, kSiliconRev, nullptr), NoTransport);
  EXPECT_EQ(session_.transport(), nullptr);
  EXPECT_EQ(fake_.opens, 1);
}

TEST_F(OperationsTest, MaxPacketLengthOutside12To512_FailsBeforeAnythingIsSent) {
  for (uint32_t length : {0u, 11u, 513u, 0xFFFFFFFFu}) {
    fake_.mutableRecord().maxPacketLength = length;
    EXPECT_EQ(session_.Start(fake_.record(), kSiliconId, kSiliconRev, nullptr),
              PacketLengthOutOfRange)
        << length;
    EXPECT_EQ(session_.transport(), nullptr);
  }
  EXPECT_EQ(fake_.opens, 0);
  EXPECT_TRUE(fake_.writes.empty());
}

TEST_F(OperationsTest, MaxPacketLengthChangedDuringABootload_FailsEveryLaterOperation) {
  Start();
  // The session looks at the length in the caller's record at each operation, not just in Start.
  // 11 is one below the smallest allowed.
  fake_.mutableRecord().maxPacketLength = 11;
  for (const auto &[name, op] : LaterOperations()) {
    EXPECT_EQ(op(session_), PacketLengthOutOfRange) << name;
  }
  EXPECT_TRUE(fake_.writes.empty());
  EXPECT_EQ(session_.transport(), nullptr) << "End still ends the bootload";
}

TEST_F(OperationsTest, ASessionsBootload_LeavesAnotherSessionAsItWas) {
  UseDevice();
  Start();
  BootloadSession other;
  // A checksum type shared between sessions would show in the last packet, whose C3 FF is the
  // negated sum of 01, 3B and 01: 0x3D gives 0xFFC3.
  other.setChecksumType(1);
  EXPECT_EQ(other.transport(), nullptr);
  EXPECT_EQ(other.EraseRow(0, 1), NoTransport);
  ASSERT_EQ(session_.EraseRow(0, 1), Success);
  EXPECT_TRUE(other.rowRanges().Get(0).Empty());
  EXPECT_EQ(session_.End(), Success);
  EXPECT_EQ(fake_.writes.back(), (Bytes{0x01, 0x3B, 0x01, 0x00, 0x00, 0xC3, 0xFF, 0x17}))
      << "still under the sum";
}

TEST(ResultTextTest, NamesTheLibrarysOwnTransportResults) {
  EXPECT_STREQ(CyBtldr_ResultText(NoTransport), "no usable transport");
  EXPECT_STREQ(CyBtldr_ResultText(PacketLengthOutOfRange),
               "transport packet length outside 12..512");
  EXPECT_STREQ(CyBtldr_ResultText(-1), "communication error (-1)");
}

}  // namespace
}  // namespace tarnwick::bootloader
