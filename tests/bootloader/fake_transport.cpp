/*
 * Stands in for the device side of the transport, so that host code can run without hardware.
 * Write records a packet, and the following Read answers the last one recorded, from a configured
 * failure, the response queue or the device callback, in that order. FakeDevice can serve as that
 * callback: it decodes the command and keeps pending row data and row checksums between calls. A
 * Read therefore needs a Write before it.
 */
#include "fake_transport.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>

#include "packet.h"

namespace tarnwick::test {

using bootloader::Command;

// The length is sent low byte first. One data byte 0x05 with status 0 gives 01 00 01 00 05 AA 55
// 17.
Bytes Response(uint8_t status, const Bytes &data) {
  Bytes packet = {0x01, status, static_cast<uint8_t>(data.size()),
                  static_cast<uint8_t>(data.size() >> 8)};
  packet.insert(packet.end(), data.begin(), data.end());
  packet.insert(packet.end(), {0xAA, 0x55, 0x17});  // the host ignores the checksum
  return packet;
}

void FakeTransport::Bind() {
  binding_.emplace(*this);
  record_ = *binding_->record();
}

void FakeTransport::Reset() {
  // The old binding is released before Bind makes a new one, and record_ is copied afresh, which
  // undoes a test's changes to it.
  binding_.reset();
  writes.clear();
  responses.clear();
  device = nullptr;
  openResult = closeResult = 0;
  writeFailureFor.clear();
  readFailureFor.clear();
  opens = closes = reads = 0;
  Bind();
}

std::vector<Bytes> FakeTransport::WritesOf(uint8_t code) const {
  std::vector<Bytes> found;
  std::copy_if(writes.begin(), writes.end(), std::back_inserter(found),
               [code](const Bytes &packet) { return packet.size() > 1 && packet[1] == code; });
  return found;
}

int32_t FakeTransport::Open() {
  ++opens;
  return openResult;
}

int32_t FakeTransport::Close() {
  ++closes;
  return closeResult;
}

int32_t FakeTransport::Write(std::span<const uint8_t> packet) {
  // The packet is recorded before the failure lookup, so a write that is made to fail still shows
  // up in writes. The lookup reads byte 1, so a packet needs at least two bytes.
  writes.emplace_back(packet.begin(), packet.end());
  auto failure = writeFailureFor.find(packet[1]);
  return failure == writeFailureFor.end() ? 0 : failure->second;
}

int32_t FakeTransport::Read(std::span<uint8_t> buffer) {
  ++reads;
  const Bytes &last = writes.back();
  // Called before the failure and response lookups, so the hook can still change what this very
  // read returns.
  if (beforeRead) beforeRead(last[1]);
  // A configured failure returns here without taking a queued response, which stays for the next
  // read.
  if (auto failure = readFailureFor.find(last[1]); failure != readFailureFor.end()) {
    return failure->second;
  }
  Bytes answer;
  if (!responses.empty()) {
    answer = responses.front();
    responses.pop_front();
  } else if (device) {
    answer = device(last);
  }
  // Pads a short answer with zeros and cuts a long one, so the whole buffer is filled. With no
  // answer at all the host sees only zeros.
  answer.resize(buffer.size(), 0);
  std::copy(answer.begin(), answer.end(), buffer.begin());
  return 0;
}

Bytes FakeDevice::Answer(const Bytes &command) {
  const uint8_t code = command[1];
  const uint8_t status = code == config_.failingCommand ? config_.failingStatus : 0;
  const auto u16 = [](uint16_t v) {
    return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  };
  const auto rowKey = [&] {
    // Bytes 0 to 3 are the packet header; then come the array ID and the row number, low byte
    // first.
    return std::make_pair(command[4], static_cast<uint16_t>(command[5] | (command[6] << 8)));
  };
  switch (static_cast<Command>(code)) {
    case Command::EnterBootLoader: {
      const uint32_t id = config_.siliconId;
      const uint32_t v = config_.blVersion;
      return Response(status, {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                               static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24),
                               config_.siliconRev, static_cast<uint8_t>(v),
                               static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)});
    }
    case Command::GetFlashSize: {
      Bytes range = u16(config_.firstRow);
      const Bytes last = u16(config_.lastRow);
      range.insert(range.end(), last.begin(), last.end());
      return Response(status, range);
    }
    case Command::GetAppStatus: {
      // This command takes its status from the two app status fields and not from failingStatus.
      const uint8_t s = appStatusQueries_++ == 0 ? config_.firstAppStatus : config_.laterAppStatus;
      return Response(s, {config_.appValid, config_.appActive});
    }
    case Command::SendData:
      // Keeps what lies between the 4-byte header and the 3-byte trailer of checksum and end byte.
      pending_.insert(pending_.end(), command.begin() + 4, command.end() - 3);
      return Response(status);
    case Command::ProgramRow: {
      pending_.insert(pending_.end(), command.begin() + 7, command.end() - 3);
      const int sum = std::accumulate(pending_.begin(), pending_.end(), 0);
      // Covers the Send Data bytes as well as this packet's own: 1, 2, 3 sum to 6 and store 0xFA.
      // Clearing pending_ afterwards keeps them out of the next row.
      rowChecksums_[rowKey()] = static_cast<uint8_t>(-sum);
      pending_.clear();
      return Response(status);
    }
    case Command::VerifyRow: {
      auto found = rowChecksums_.find(rowKey());
      // A row that was not programmed answers 0.
      return Response(status, {found == rowChecksums_.end() ? uint8_t{0} : found->second});
    }
    case Command::VerifyChecksum:
      return Response(status, {config_.applicationChecksumValid});
    default:
      return Response(status);
  }
}

}  // namespace tarnwick::test
