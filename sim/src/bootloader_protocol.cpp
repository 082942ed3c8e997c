// The bootloader's side of the packet protocol: frame checks, the eleven
// commands and the response frame.

#include <algorithm>

#include "device_state.h"

namespace tarnwick::sim {
namespace {

// The values run from 0x31 to 0x3B without a gap, which lets Execute refuse unknown commands by
// the two ends. A new command must fit that range check and needs its case in ExpectedDataLength
// and in Execute.
enum Command : uint8_t {
  kVerifyChecksum = 0x31,
  kGetFlashSize = 0x32,
  kGetAppStatus = 0x33,
  kEraseRow = 0x34,
  kSync = 0x35,
  kSetActiveApp = 0x36,
  kSendData = 0x37,
  kEnter = 0x38,
  kProgramRow = 0x39,
  kVerifyRow = 0x3A,
  kExit = 0x3B,
};

constexpr uint8_t kStartByte = 0x01;
constexpr uint8_t kEndByte = 0x17;
// Start byte, command or status, two length bytes, two checksum bytes and the end byte.
constexpr size_t kFrameOverhead = 7;

// The low byte comes first: 0x34 0x12 gives 0x1234.
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// 0 when the packet is well formed; frameLength is the packet's own length
// (the whole report when the length field cannot be trusted).
uint8_t CheckFrame(std::span<const uint8_t> report, ChecksumType type, size_t &frameLength) {
  frameLength = report.size();
  if (report.size() < kFrameOverhead || report[0] != kStartByte) return kStatusBadFrame;
  size_t n = Le16(&report[2]);
  // Also keeps the reads up to report[n + 6] inside the report: in one of 64 bytes, n may be 57 at
  // most.
  if (n + kFrameOverhead > report.size()) return kStatusBadFrame;
  frameLength = n + kFrameOverhead;
  if (report[n + 6] != kEndByte) return kStatusBadFrame;
  // The checksum covers everything before itself. With n = 3 that is bytes 0 to 6; the checksum is
  // in bytes 7 and 8 and the end byte is byte 9.
  std::span<const uint8_t> covered = report.first(n + 4);
  // The CRC travels high byte first and the sum low byte first; Respond writes them in the same
  // orders.
  uint16_t carried = type == ChecksumType::Crc16
                         ? static_cast<uint16_t>(report[n + 4] << 8 | report[n + 5])
                         : Le16(&report[n + 4]);
  uint16_t expected = type == ChecksumType::Crc16 ? Crc16X25(covered) : SumChecksum(covered);
  return carried == expected ? 0 : kStatusBadChecksum;
}

// Each command's fixed data length; -1 for the variable ones.
int ExpectedDataLength(uint8_t command) {
  switch (command) {
    case kVerifyChecksum:
    case kSync:
    case kEnter:
      return 0;
    case kGetFlashSize:
    case kGetAppStatus:
    case kSetActiveApp:
    case kExit:
      return 1;
    case kEraseRow:
    case kVerifyRow:
      return 3;
    default:
      // Unknown commands get -1 as well, but Execute refuses those by their range.
      return -1;
  }
}

// Carries out a single packet on the device state. It keeps nothing of its own, so what must last
// from one packet to the next, such as the row buffer and the active application, belongs in
// DeviceState.
class Session {
 public:
  explicit Session(detail::DeviceState &state) : s_(state) {}

  void Respond(uint8_t status, std::span<const uint8_t> data = {});
  void Execute(uint8_t command, std::span<const uint8_t> data);

 private:
  uint8_t *Row(std::span<const uint8_t> data, uint16_t &rowSize, uint8_t &status);
  void GetFlashSize(std::span<const uint8_t> data);
  void AppStatus(uint8_t command, uint8_t app);
  void SendData(std::span<const uint8_t> data);
  void ProgramRow(std::span<const uint8_t> data);
  void EraseRow(std::span<const uint8_t> data);
  void VerifyRow(std::span<const uint8_t> data);
  void Enter();

  detail::DeviceState &s_;
};

void Session::Respond(uint8_t status, std::span<const uint8_t> data) {
  // An error carries no data, so its frame is 7 bytes long.
  if (status != 0) data = {};
  auto &r = s_.response;
  size_t n = data.size();
  r[0] = kStartByte;
  r[1] = status;
  r[2] = static_cast<uint8_t>(n & 0xFF);
  r[3] = static_cast<uint8_t>(n >> 8);
  // The caller must keep data within the response buffer; the longest here is Enter's 8 bytes, a
  // frame of 15.
  std::copy(data.begin(), data.end(), r.begin() + 4);
  std::span<const uint8_t> covered(r.data(), n + 4);
  if (s_.config.checksumType == ChecksumType::Crc16) {
    uint16_t crc = Crc16X25(covered);
    r[n + 4] = static_cast<uint8_t>(crc >> 8);
    r[n + 5] = static_cast<uint8_t>(crc & 0xFF);
  } else {
    uint16_t sum = SumChecksum(covered);
    r[n + 4] = static_cast<uint8_t>(sum & 0xFF);
    r[n + 5] = static_cast<uint8_t>(sum >> 8);
  }
  r[n + 6] = kEndByte;
  s_.responseLength = n + kFrameOverhead;
  // Comes after the checksum, which therefore still belongs to the intact frame, and before
  // Record, so the traffic log shows the garbled bytes.
  if (Tick(s_.faults.garbleResponse)) {
    switch (s_.faults.garble) {
      case Garble::StartByte:
        r[0] = 0x02;
        break;
      case Garble::EndByte:
        r[n + 6] = 0x16;
        break;
      case Garble::LengthField:
        r[2] = static_cast<uint8_t>(r[2] + 1);
        break;
    }
  }
  s_.responsePending = true;
  s_.Record(TrafficEntry::Direction::DeviceToHost, std::span(r.data(), s_.responseLength));
}

// Finds the row that data names: the array in byte 0, the row number in bytes 1 and 2. At least 3
// bytes must be there, which Execute checks for each command that ends up here. On null, status
// tells a bad array from a bad row; otherwise it is left alone.
uint8_t *Session::Row(std::span<const uint8_t> data, uint16_t &rowSize, uint8_t &status) {
  uint8_t arrayId = data[0];
  uint16_t row = Le16(&data[1]);
  if (!s_.FindArray(arrayId)) {
    status = kStatusBadArray;
    return nullptr;
  }
  uint8_t *p = s_.RowPointer(arrayId, row, rowSize);
  if (!p) status = kStatusBadRow;
  return p;
}

void Session::GetFlashSize(std::span<const uint8_t> data) {
  const auto *a = s_.FindArray(data[0]);
  if (!a) return Respond(kStatusBadArray);
  const uint8_t out[4] = {static_cast<uint8_t>(a->layout.firstRow & 0xFF),
                          static_cast<uint8_t>(a->layout.firstRow >> 8),
                          static_cast<uint8_t>(a->layout.lastRow & 0xFF),
                          static_cast<uint8_t>(a->layout.lastRow >> 8)};
  Respond(0, out);
}

void Session::AppStatus(uint8_t command, uint8_t app) {
  // Applications count from 0, so with a count of 1 only 0 is accepted.
  if (app >= s_.config.applicationCount) return Respond(kStatusBadApplication);
  if (command == kSetActiveApp) {
    s_.activeApplication = app;
    return Respond(0);
  }
  // The first byte is 0 for a valid application, the reverse of the answer to kVerifyChecksum.
  const uint8_t out[2] = {static_cast<uint8_t>(s_.ApplicationValid() ? 0 : 1),
                          static_cast<uint8_t>(s_.activeApplication == app ? 1 : 0)};
  Respond(0, out);
}

void Session::SendData(std::span<const uint8_t> data) {
  // Data that fills the buffer exactly still fits. On overflow the bytes gathered so far go too,
  // so the host must send the row again from its start.
  if (s_.rowBufferLength + data.size() > s_.rowBuffer.size()) {
    s_.rowBufferLength = 0;
    return Respond(kStatusRowTooLong);
  }
  std::copy(data.begin(), data.end(),
            s_.rowBuffer.begin() + static_cast<std::ptrdiff_t>(s_.rowBufferLength));
  s_.rowBufferLength += data.size();
  Respond(0);
}

// A row shorter than the array's rows is written from its start and the rest
// of the row reads erased, so a short last row of an image programs cleanly.
void Session::ProgramRow(std::span<const uint8_t> data) {
  size_t buffered = s_.rowBufferLength;
  // Emptied before any check, so that a refused row leaves no bytes to end up in front of the next
  // one.
  s_.rowBufferLength = 0;
  uint16_t rowSize = 0;
  uint8_t status = 0;
  uint8_t *row = Row(data, rowSize, status);
  if (!row) return Respond(status);
  std::span<const uint8_t> tail = data.subspan(3);
  // Tested before the first byte is written, so a refused row keeps its old content. In a row of
  // 128 bytes, 100 buffered bytes leave room for 28 more.
  if (buffered + tail.size() > rowSize) return Respond(kStatusRowTooLong);
  uint8_t *end = std::copy_n(s_.rowBuffer.begin(), buffered, row);
  end = std::copy(tail.begin(), tail.end(), end);
  std::fill(end, row + rowSize, kErasedByte);
  Respond(0);
}

void Session::EraseRow(std::span<const uint8_t> data) {
  uint16_t rowSize = 0;
  uint8_t status = 0;
  uint8_t *row = Row(data, rowSize, status);
  if (!row) return Respond(status);
  std::fill(row, row + rowSize, kErasedByte);
  Respond(0);
}

// The two's complement of the 8-bit sum of the row: what a well-formed
// firmware row leads the host to expect.
void Session::VerifyRow(std::span<const uint8_t> data) {
  uint16_t rowSize = 0;
  uint8_t status = 0;
  const uint8_t *row = Row(data, rowSize, status);
  if (!row) return Respond(status);
  uint32_t sum = 0;
  for (const uint8_t *p = row; p != row + rowSize; ++p) sum += *p;
  // A sum of 0x1F0 keeps 0xF0 and gives 0x10. A low byte of 0 gives 0x100, which the cast turns
  // into 0.
  const uint8_t out[1] = {static_cast<uint8_t>(0x100 - (sum & 0xFF))};
  Respond(0, out);
}

void Session::Enter() {
  // Bytes buffered before the host entered must not become part of its first row.
  s_.rowBufferLength = 0;
  const DeviceConfig &c = s_.config;
  const uint8_t out[8] = {static_cast<uint8_t>(c.siliconId & 0xFF),
                          static_cast<uint8_t>(c.siliconId >> 8 & 0xFF),
                          static_cast<uint8_t>(c.siliconId >> 16 & 0xFF),
                          static_cast<uint8_t>(c.siliconId >> 24),
                          c.siliconRevision,
                          static_cast<uint8_t>(c.bootloaderVersion & 0xFF),
                          static_cast<uint8_t>(c.bootloaderVersion >> 8 & 0xFF),
                          static_cast<uint8_t>(c.bootloaderVersion >> 16 & 0xFF)};
  Respond(0, out);
}

void Session::Execute(uint8_t command, std::span<const uint8_t> data) {
  int expected = ExpectedDataLength(command);
  if (command < kVerifyChecksum || command > kExit) return Respond(kStatusUnknownCommand);
  // kSendData may have any length, even 0. kProgramRow needs its 3 address bytes but no more,
  // since earlier kSendData packets can hold the whole row.
  if ((expected >= 0 && data.size() != static_cast<size_t>(expected)) ||
      (command == kProgramRow && data.size() < 3))
    return Respond(kStatusBadLength);
  switch (command) {
    case kVerifyChecksum: {
      const uint8_t out[1] = {static_cast<uint8_t>(s_.ApplicationValid() ? 1 : 0)};
      return Respond(0, out);
    }
    case kGetFlashSize:
      return GetFlashSize(data);
    case kGetAppStatus:
    case kSetActiveApp:
      return AppStatus(command, data[0]);
    case kEraseRow:
      return EraseRow(data);
    case kSync:
      // Drops a partly sent row, so the host can begin it afresh.
      s_.rowBufferLength = 0;
      return Respond(0);
    case kSendData:
      return SendData(data);
    case kEnter:
      return Enter();
    case kProgramRow:
      return ProgramRow(data);
    case kVerifyRow:
      return VerifyRow(data);
    // Ends in a restart and not in a call to Respond, unlike the other commands.
    case kExit:
      // The data byte means nothing to this bootloader; the application
      // checksum alone decides what starts.
      return s_.Restart(s_.ApplicationValid() ? Mode::Application : Mode::Bootloader);
    default:
      return Respond(kStatusUnknownCommand);
  }
}

}  // namespace

// Takes one report from arrival to response: faults are counted, the frame is checked and logged,
// then either an error status is answered or the command is run. A response still unread is given
// up when the next packet comes.
void detail::DeviceState::HandlePacket(std::span<const uint8_t> report) {
  ++packets;
  // This counter and the next one tick for each packet, malformed and unanswered ones included, so
  // packets are counted as they arrive.
  bool injected = Tick(faults.statusPacket);
  if (Tick(faults.silentPacket)) faults.silent = true;
  size_t frameLength = 0;
  uint8_t frameStatus = CheckFrame(report, config.checksumType, frameLength);
  Record(TrafficEntry::Direction::HostToDevice, report.first(frameLength));
  responsePending = false;
  // The flag is not cleared here: once set, later packets are still logged but neither run nor
  // answered.
  if (faults.silent) return;

  Session session(*this);
  // A bad frame leaves 0, which is no command, so its second byte is not acted on.
  uint8_t command = frameStatus == 0 ? report[1] : 0;
  // The order decides: a status injected for this packet comes before a frame error, and that
  // before a status set for the command.
  uint8_t status = injected                          ? faults.statusPacketValue
                   : frameStatus != 0                ? frameStatus
                   : faults.statusCommand == command ? faults.statusCommandValue
                                                     : 0;
  if (status != 0) {
    // The command does not run here, so the buffer is emptied as ProgramRow would have done.
    if (command == kProgramRow) rowBufferLength = 0;
    session.Respond(status);
  } else {
    // The data follows the 4 header bytes: a frame of 10 bytes holds 3, in bytes 4 to 6. Padding
    // after the frame is left out.
    session.Execute(command, report.subspan(4, frameLength - kFrameOverhead));
  }
}

}  // namespace tarnwick::sim
