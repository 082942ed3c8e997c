/*
 * Runs whole firmware files through the CyBtldr_ calls and RunBootloadAction against a FakeDevice,
 * and checks result codes, packets sent, reported rows and what is left open afterwards. A test
 * writes its file to a temporary folder, hooks the device to fake_ and passes fake_.record() to
 * the run, after which fake_.writes holds the packets to inspect. In those packets byte 1 is the
 * command and byte 4 the first data byte. The CyBtldr_ calls share one process-wide session, so a
 * leftover file, checksum type or transport would reach the next run unless the session is reset
 * between runs.
 */
#include "runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bootload_session.h"
#include "fake_transport.h"
#include "packet_checksum_type.h"
#include "temp_file.h"

namespace tarnwick::bootloader {
namespace {

using test::Bytes;
using test::FakeDevice;
using test::FakeDeviceConfig;
using test::FakeTransport;

using Action = BootloadResult (*)(const char *, const BootloaderTransport *, RowProgressCallback);

// Command codes as plain bytes, so that they compare directly with byte 1 of a recorded packet.
constexpr uint8_t kVerifyChecksum = test::CodeOf(Command::VerifyChecksum);
constexpr uint8_t kGetAppStatus = test::CodeOf(Command::GetAppStatus);
constexpr uint8_t kEraseRow = test::CodeOf(Command::EraseRow);
constexpr uint8_t kSetActiveApp = test::CodeOf(Command::SetActiveApp);
constexpr uint8_t kEnter = test::CodeOf(Command::EnterBootLoader);
constexpr uint8_t kProgramRow = test::CodeOf(Command::ProgramRow);
constexpr uint8_t kVerifyRow = test::CodeOf(Command::VerifyRow);
constexpr uint8_t kExit = test::CodeOf(Command::ExitBootLoader);

// Silicon ID 0A1B2C3D, then 04, then checksum type 00. The device under test has to report the
// same ID: the case with 0x0A1B2C3E ends in DeviceMismatch.
const std::string kHeader = "0A1B2C3D0400\n";
// The last byte makes the row's bytes sum to zero modulo 256: 10 + 04 + 01 + 02 + 03 + 04 is 1E
// hex, and 100 - 1E gives E2. A changed row needs a new last byte.
const std::string kRow16 = ":000010000401020304E2\n";  // array 0, row 16, data 01 02 03 04
const std::string kEmptyRow17 = ":0000110000EF\n";     // array 0, row 17, no data
const std::string kTwoRows = kHeader + kRow16 + kEmptyRow17;

// Kept outside the fixture because the callbacks are free functions with no fixture to write to.
// SetUp empties it, so a test sees its own rows.
std::vector<std::pair<uint8_t, uint16_t>> progress;
void RecordProgress(uint8_t arrayId, uint16_t rowNum) { progress.emplace_back(arrayId, rowNum); }
// Records first, then asks for the abort, so the row that triggered it still shows in progress. It
// asks again on each further call, which matters when the run is on a session the abort does not
// reach.
void AbortOnFirstRow(uint8_t arrayId, uint16_t rowNum) {
  RecordProgress(arrayId, rowNum);
  CyBtldr_Abort();
}

// Runs through the CyBtldr_ functions, so on the process-wide session: each
// test starts it afresh.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    progress.clear();
    ProcessSession().Reset();
  }
  // Also resets after the test, since settings such as the checksum type outlive a run and would
  // otherwise reach later tests in the same process.
  void TearDown() override { ProcessSession().Reset(); }

  // The name may contain folders, which are created first. Binary mode keeps each line break a
  // single byte, and the temporary stream closes at the end of its statement, so the content is on
  // disk before the path is returned.
  std::string WriteFile(const std::string &name, const std::string &content) {
    const auto path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  void UseDevice(FakeDeviceConfig config = {}) {
    device_ = std::make_shared<FakeDevice>(std::move(config));
    // The lambda holds its own shared pointer, so the device lives as long as the transport can
    // call it, even if device_ is replaced.
    fake_.device = [device = device_](const Bytes &command) { return device->Answer(command); };
  }

  // Tells a closed data file by its effect: a read fails with FileError and sets the size to 0.
  // The size starts at 99 so that a read which leaves it untouched does not pass. It asks the
  // process-wide session, not a session of the test's own.
  static bool FileClosed() {
    char line[768];
    uint32_t size = 99;
    return CyBtldr_ReadLine(&size, line) == FileError && size == 0;
  }

  // Has to stay above dir_, which is a reference into it: members are initialised in the order
  // they are declared.
  tarnwick::testing::TempFolder temp_{"tarnwick-runner"};
  const std::filesystem::path &dir_ = temp_.path();
  FakeTransport fake_;
  std::shared_ptr<FakeDevice> device_;
};

// One run and what must come of it; the defaults describe programming kTwoRows without any
// failure. The table uses designated initialisers, which must follow the order of these fields, so
// a field moved here breaks the cases that name it.
struct OutcomeCase {
  std::string name;
  Action run = CyBtldr_Program;
  std::string fileName = "fw.cyacd";
  std::optional<std::string> content = kTwoRows;  // nullopt: no file at all
  FakeDeviceConfig device = {};
  int32_t openResult = 0;
  // 0 means that no failure is injected, here and in failReadOf.
  uint8_t failWriteOf = 0;  // command code whose write or read fails
  uint8_t failReadOf = 0;
  // What the failing callback returns. A 4 is expected back as CommunicationErrorFlag | 4, while
  // -1 already has all its bits set and is expected back unchanged.
  int32_t callbackFailure = -1;
  BootloadResult expected = Success;
  // Whether Exit Bootloader must go out. It is false where the run ends before the device has
  // answered Enter Bootloader, and also where the link itself fails on the first application
  // status.
  bool endSent = true;
  std::vector<uint8_t> sent = {};
  std::vector<uint8_t> notSent = {};
};

// Cases rely on a fresh device that holds none of the file's data. Verifying kTwoRows therefore
// ends in ChecksumMismatch, and the verify cases meant to succeed use kEmptyRow17 alone. Lines are
// acted on as they are read: with an empty line at the end, the rows before it have already been
// programmed when LengthError comes back.
const std::vector<OutcomeCase> &OutcomeTable() {
  // Two device settings have opposite senses: applicationChecksumValid of 0 and appValid of 1 both
  // lead to ChecksumMismatch. An application status of 5 is not an error, and the run goes on
  // without application commands, whereas 0x0B ends it with DeviceStatusFlag + 0x0B.
  static const std::vector<OutcomeCase> cases = {
      {.name = "file cannot be opened",
       .content = std::nullopt,
       .expected = FileError,
       .endSent = false},
      {.name = "empty file", .content = "", .expected = EndOfFile, .endSent = false},
      {.name = "header cannot be parsed",
       .content = "0A1B2C3D\n" + kRow16,
       .expected = LengthError,
       .endSent = false},
      {.name = "open fails", .openResult = -1, .expected = -1, .endSent = false},
      {.name = "Enter Bootloader read fails",
       .failReadOf = kEnter,
       .callbackFailure = 4,
       .expected = CommunicationErrorFlag | 4,
       .endSent = false},
      {.name = "other silicon ID",
       .device = {.siliconId = 0x0A1B2C3E},
       .expected = DeviceMismatch,
       .notSent = {kProgramRow}},
      {.name = "device status on Enter Bootloader",
       .device = {.failingCommand = kEnter, .failingStatus = 0x0B},
       .expected = DeviceStatusFlag + 0x0B},
      {.name = "unsupported bootloader version",
       .device = {.blVersion = 0x020214},
       .expected = VersionMismatch,
       .notSent = {kGetAppStatus}},
      {.name = "no application status at start or end",
       .fileName = "fw_1.cyacd",
       .device = {.firstAppStatus = 5, .laterAppStatus = 5},
       .expected = Success,
       .sent = {kProgramRow, kVerifyRow},
       .notSent = {kSetActiveApp, kVerifyChecksum}},
      {.name = "application status at start: communication failure",
       .fileName = "fw_1.cyacd",
       .failWriteOf = kGetAppStatus,
       .callbackFailure = -1,
       .expected = -1,
       .endSent = false},
      {.name = "application status at start: device status",
       .fileName = "fw_1.cyacd",
       .device = {.firstAppStatus = 0x0B},
       .expected = DeviceStatusFlag + 0x0B,
       .notSent = {kProgramRow}},
      {.name = "program the active application",
       .fileName = "fw_1.cyacd",
       .device = {.appActive = 1},
       .expected = ApplicationActive,
       .notSent = {kProgramRow}},
      {.name = "erase the active application",
       .run = CyBtldr_Erase,
       .fileName = "fw_1.cyacd",
       .device = {.appActive = 1},
       .expected = ApplicationActive,
       .notSent = {kEraseRow}},
      {.name = "verify the active application",
       .run = CyBtldr_Verify,
       .fileName = "fw_1.cyacd",
       .content = kHeader + kEmptyRow17,
       .device = {.appActive = 1},
       .expected = Success,
       .sent = {kVerifyRow, kVerifyChecksum}},
      {.name = "last row without line break",
       .content = kHeader + ":000010000401020304E2",
       .expected = FileError,
       .sent = {kProgramRow},
       .notSent = {kVerifyChecksum}},
      {.name = "empty line among the rows",
       .content = kHeader + "\n" + kRow16,
       .expected = LengthError,
       .notSent = {kProgramRow}},
      {.name = "empty line at the end",
       .content = kTwoRows + "\n",
       .expected = LengthError,
       .sent = {kProgramRow},
       .notSent = {kVerifyChecksum}},
      {.name = "row length disagrees with its bytes",
       .content = kHeader + ":000010000501020304E2\n",
       .expected = DataError},
      {.name = "row outside the array",
       .content = kHeader + ":0000400000C0\n",
       .expected = RowOutOfRange,
       .notSent = {kProgramRow}},
      {.name = "communication failure while programming",
       .failWriteOf = kProgramRow,
       .callbackFailure = -1,
       .expected = -1,
       .notSent = {kVerifyRow}},
      {.name = "row verify finds other data", .run = CyBtldr_Verify, .expected = ChecksumMismatch},
      {.name = "erase all rows",
       .run = CyBtldr_Erase,
       .expected = Success,
       .sent = {kEraseRow},
       .notSent = {kProgramRow, kVerifyRow, kVerifyChecksum}},
      {.name = "program, application checksum valid",
       .expected = Success,
       .sent = {kVerifyChecksum}},
      {.name = "program, application checksum not valid",
       .device = {.applicationChecksumValid = 0},
       .expected = ChecksumMismatch},
      {.name = "verify, bootloader too old for the application check",
       .run = CyBtldr_Verify,
       .content = kHeader + kEmptyRow17,
       .device = {.blVersion = 0x010213, .applicationChecksumValid = 0},
       .expected = Success,
       .notSent = {kVerifyChecksum}},
      {.name = "program with application, status fails at the end",
       .fileName = "fw_1.cyacd",
       .device = {.laterAppStatus = 0x0B},
       .expected = DeviceStatusFlag + 0x0B,
       .notSent = {kSetActiveApp}},
      {.name = "program with application, not valid afterwards",
       .fileName = "fw_1.cyacd",
       .device = {.appValid = 1},
       .expected = ChecksumMismatch,
       .notSent = {kSetActiveApp}},
      {.name = "program with application, made active",
       .fileName = "fw_1.cyacd",
       .expected = Success,
       .sent = {kSetActiveApp},
       .notSent = {kVerifyChecksum}},
      {.name = "program with application, activation refused",
       .fileName = "fw_1.cyacd",
       .device = {.failingCommand = kSetActiveApp, .failingStatus = 3},
       .expected = DeviceStatusFlag + 3},
      {.name = "header only",
       .content = kHeader,
       .expected = Success,
       .sent = {kEnter, kVerifyChecksum},
       .notSent = {kProgramRow}},
  };
  return cases;
}

// All cases run in one test body, so SetUp does not run between them and the loop has to renew the
// transport, the device and the session itself.
TEST_F(RunnerTest, EveryOutcome_EndsTheBootloadAsNeededAndClosesTheFile) {
  for (const OutcomeCase &c : OutcomeTable()) {
    SCOPED_TRACE(c.name);
    FakeTransport &fake = fake_;
    // Drops the packets and injected failures of the previous case before new ones are set.
    fake.Reset();
    device_ = std::make_shared<FakeDevice>(c.device);
    fake.device = [device = device_](const Bytes &command) { return device->Answer(command); };
    fake.openResult = c.openResult;
    if (c.failWriteOf != 0) fake.writeFailureFor[c.failWriteOf] = c.callbackFailure;
    if (c.failReadOf != 0) fake.readFailureFor[c.failReadOf] = c.callbackFailure;
    // The case name becomes a folder, which keeps the files apart. The application number is taken
    // from the last underscore of the whole path, so a case name with an underscore could select
    // an application for a plain fw.cyacd.
    const std::string path = c.content ? WriteFile(c.name + "/" + c.fileName, *c.content)
                                       : (dir_ / "absent.cyacd").string();

    EXPECT_EQ(c.run(path.c_str(), fake.record(), nullptr), c.expected);
    EXPECT_EQ(fake.Sent(kExit), c.endSent);
    // Once the bootload has been ended, the session must no longer point at the caller's
    // transport.
    if (c.endSent) {
      EXPECT_EQ(ProcessSession().transport(), nullptr);
    }
    EXPECT_TRUE(FileClosed());
    for (uint8_t code : c.sent) EXPECT_TRUE(fake.Sent(code)) << "command " << int{code};
    for (uint8_t code : c.notSent) EXPECT_FALSE(fake.Sent(code)) << "command " << int{code};
    // Picks the case whose file cannot be opened: the transport must not have been opened for it.
    // The row without a line break also ends in FileError, but by then the device is in use, which
    // endSent tells apart.
    if (c.expected == FileError && !c.endSent) {
      EXPECT_EQ(fake.opens, 0);
    }
    // Clears what this case left in the session, such as the transport of a run that ended without
    // Exit Bootloader.
    ProcessSession().Reset();
  }
}

// The rows come as arrays 2, 0 and 1, so a run that sorted them would fail here. The first row,
// for example, is array 2, row 5, with the single byte 99.
TEST_F(RunnerTest, Program_WritesThenVerifiesEachRowInFileOrderAndReportsProgress) {
  UseDevice();
  const std::string path =
      WriteFile("fw.cyacd", kHeader + ":0200050001995F\n" + kRow16 + ":01000300010FEC\n");
  EXPECT_EQ(CyBtldr_Program(path.c_str(), fake_.record(), RecordProgress), Success);
  std::vector<uint8_t> codes;
  for (const Bytes &p : fake_.writes) {
    // Leaves out the packets that carry no row order, such as Enter and Exit Bootloader.
    if (p[1] == kProgramRow || p[1] == kVerifyRow) codes.push_back(p[1]);
  }
  EXPECT_EQ(codes, (std::vector<uint8_t>{kProgramRow, kVerifyRow, kProgramRow, kVerifyRow,
                                         kProgramRow, kVerifyRow}));
  EXPECT_EQ(progress, (std::vector<std::pair<uint8_t, uint16_t>>{{2, 5}, {0, 16}, {1, 3}}));
}

// The middle row is number 40 hex, 64, which lies outside the device's array. Row 16 before it is
// reported, row 64 is not, and row 17 is not reached although it would be valid.
TEST_F(RunnerTest, Progress_IsNotReportedForAFailedRowOrAfterIt) {
  UseDevice();
  const std::string path =
      WriteFile("fw.cyacd", kHeader + kRow16 + ":0000400000C0\n" + kEmptyRow17);
  EXPECT_EQ(CyBtldr_Program(path.c_str(), fake_.record(), RecordProgress), RowOutOfRange);
  EXPECT_EQ(progress, (std::vector<std::pair<uint8_t, uint16_t>>{{0, 16}}));
}

// The callback runs after a row has been both programmed and verified, so one packet of each kind
// has gone out when the abort takes effect. Exit Bootloader is still sent, but the application
// checksum is no longer asked for.
TEST_F(RunnerTest, Abort_FromTheProgressCallbackStopsBeforeTheNextRow) {
  UseDevice();
  const std::string path = WriteFile("fw.cyacd", kTwoRows);
  EXPECT_EQ(CyBtldr_Program(path.c_str(), fake_.record(), AbortOnFirstRow), Aborted);
  EXPECT_EQ(fake_.WritesOf(kProgramRow).size(), 1u);
  EXPECT_EQ(fake_.WritesOf(kVerifyRow).size(), 1u) << "the row in progress is finished";
  EXPECT_TRUE(fake_.Sent(kExit));
  EXPECT_FALSE(fake_.Sent(kVerifyChecksum));
  EXPECT_TRUE(FileClosed());
}

TEST_F(RunnerTest, Abort_ThatEndsAReadOnASilentDeviceIsTheAbortNotALinkFailure) {
  UseDevice();
  const std::string path = WriteFile("fw.cyacd", kTwoRows);
  // The transport gives up its read once the abort is asked, as a HID link does.
  fake_.beforeRead = [](uint8_t code) {
    // Asks for the abort while the answer to Program Row is awaited, so it is already pending when
    // the injected failure comes back.
    if (code == kProgramRow) CyBtldr_Abort();
  };
  // Without the abort this -1 would itself be the result of the run, as in the table's
  // communication failures.
  fake_.readFailureFor[kProgramRow] = -1;
  EXPECT_EQ(CyBtldr_Program(path.c_str(), fake_.record(), nullptr), Aborted);
  EXPECT_TRUE(FileClosed());
}

// An abort with nothing running succeeds but is not kept for later; otherwise the next run would
// stop at its first check.
TEST_F(RunnerTest, Abort_BeforeARunIsClearedByTheRunsStart) {
  UseDevice();
  const std::string path = WriteFile("fw.cyacd", kTwoRows);
  EXPECT_EQ(CyBtldr_Abort(), Success);
  EXPECT_EQ(CyBtldr_Program(path.c_str(), fake_.record(), nullptr), Success);
}

// The character after the underscore is a one-based hexadecimal digit, and the device gets it
// zero-based: 1 becomes 0, and A, which is 10, becomes 9. An underscore in a folder name counts
// too. 0 and the two digits of 12 select no application, shown here as -1.
TEST_F(RunnerTest, ApplicationNumber_ComesFromTheLastUnderscoreOfThePath) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"fw_1.cyacd", 0},  {"fw_A.cyacd", 9},   {"tools_1.x/fw.cyacd", 0},
      {"fw_0.cyacd", -1}, {"fw_12.cyacd", -1}, {"fw.cyacd", -1}};
  for (const auto &[name, app] : cases) {
    FakeTransport &fake = fake_;
    // Starts without the previous name's packets, since the counts below are for one run.
    fake.Reset();
    auto device = std::make_shared<FakeDevice>(FakeDeviceConfig{});
    fake.device = [device](const Bytes &command) { return device->Answer(command); };
    const std::string path = WriteFile(name, kTwoRows);
    EXPECT_EQ(CyBtldr_Program(path.c_str(), fake.record(), nullptr), Success) << name;
    const auto asked = fake.WritesOf(kGetAppStatus);
    if (app < 0) {
      EXPECT_TRUE(asked.empty()) << name;
    } else {
      // The status is asked once before the rows and once after them. The check has to be an
      // ASSERT, because the next line indexes the result.
      ASSERT_EQ(asked.size(), 2u) << name;
      EXPECT_EQ(asked[0][4], app) << name;
      EXPECT_EQ(fake.WritesOf(kSetActiveApp).at(0)[4], app) << name;
    }
  }
}

// Type 1 in the header must apply from the first packet on. The expected Enter Bootloader packet
// carries A0 09 where the sum would give C7 FF.
TEST_F(RunnerTest, ChecksumType_ComesFromTheHeaderAndOutlivesTheRun) {
  UseDevice();
  const std::string path = WriteFile("fw.cyacd", "0A1B2C3D0401\n" + kRow16);
  EXPECT_EQ(CyBtldr_Program(path.c_str(), fake_.record(), nullptr), Success);
  EXPECT_EQ(fake_.writes.front(), (Bytes{0x01, 0x38, 0x00, 0x00, 0xA0, 0x09, 0x17}));
  EXPECT_EQ(GetPacketChecksumType(), 1);
}

// Type 1 is set beforehand, so a run that merely kept the old type would be noticed.
TEST_F(RunnerTest, HeaderWithoutChecksumType_SelectsTheSum) {
  UseDevice();
  SetPacketChecksumType(1);
  const std::string path = WriteFile("fw.cyacd", "0A1B2C3D04\n");
  EXPECT_EQ(CyBtldr_Verify(path.c_str(), fake_.record(), nullptr), Success);
  // The sum is the two's complement of the bytes before it, low byte first: 01 + 38 is 39 hex, and
  // 10000 - 39 gives FFC7, sent as C7 FF.
  EXPECT_EQ(fake_.writes.front(), (Bytes{0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x17}));
}

TEST_F(RunnerTest, Erase_SendsNoDataButStillNeedsRowsThatParse) {
  UseDevice();
  const std::string path = WriteFile("fw.cyacd", kTwoRows);
  EXPECT_EQ(CyBtldr_Erase(path.c_str(), fake_.record(), RecordProgress), Success);
  const auto erased = fake_.WritesOf(kEraseRow);
  ASSERT_EQ(erased.size(), 2u);
  // Seven bytes of framing, as in a packet without data, plus one for the array and two for the
  // row. The four data bytes of row 16 would have made it 14.
  EXPECT_EQ(erased[0].size(), 10u);
  EXPECT_EQ(progress.size(), 2u);
}

// The missing path is reported as FileError and the missing transport as NoTransport. In the
// second call the file itself is fine, so it must be closed again on the way out.
TEST_F(RunnerTest, NullPathOrTransport_FailsWithoutCrashing) {
  EXPECT_EQ(CyBtldr_Program(nullptr, fake_.record(), nullptr), FileError);
  const std::string path = WriteFile("fw.cyacd", kTwoRows);
  EXPECT_EQ(CyBtldr_Program(path.c_str(), nullptr, nullptr), NoTransport);
  EXPECT_TRUE(FileClosed());
  EXPECT_TRUE(fake_.writes.empty());
}

// A run on a session of its own uses that session's data file, checksum type
// and transport: the process-wide session's stay as they were.
TEST_F(RunnerTest, RunOnItsOwnSession_LeavesTheProcessSessionAlone) {
  // Leaves the process-wide session in the middle of a file, with its first line read, so that any
  // use of that session by the run would show.
  UseDevice();
  const std::string open = WriteFile("open.cyacd", "FIRST\nSECOND\n");
  ASSERT_EQ(CyBtldr_OpenDataFile(open.c_str()), Success);
  char line[768];
  uint32_t size = 0;
  ASSERT_EQ(CyBtldr_ReadLine(&size, line), Success);

  BootloadSession session;
  const std::string path = WriteFile("fw.cyacd", "0A1B2C3D0401\n" + kRow16);
  EXPECT_EQ(RunBootloadAction(session, BootloadAction::Program, path.c_str(), fake_.record(),
                              RecordProgress),
            Success);
  EXPECT_EQ(progress.size(), 1u);
  EXPECT_EQ(session.checksumType(), 1);
  EXPECT_EQ(session.transport(), nullptr);
  // The run's header selected type 1, but just for its own session.
  EXPECT_EQ(GetPacketChecksumType(), 0);
  // Reading goes on at the second line, so the run neither closed nor moved the other session's
  // file.
  ASSERT_EQ(CyBtldr_ReadLine(&size, line), Success);
  EXPECT_EQ(std::string(line, size), "SECOND");
  EXPECT_EQ(CyBtldr_CloseDataFile(), Success);
}

// CyBtldr_Abort reaches the process-wide session's run only.
TEST_F(RunnerTest, Abort_DoesNotStopARunOnAnotherSession) {
  // The callback asks for an abort after each of the two rows, and both are still programmed.
  UseDevice();
  BootloadSession session;
  const std::string path = WriteFile("fw.cyacd", kTwoRows);
  EXPECT_EQ(RunBootloadAction(session, BootloadAction::Program, path.c_str(), fake_.record(),
                              AbortOnFirstRow),
            Success);
  EXPECT_EQ(fake_.WritesOf(kProgramRow).size(), 2u);
}

}  // namespace
}  // namespace tarnwick::bootloader
