#include "fake_transport.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>

namespace tarnwick::test {

namespace {

FakeTransport *installed = nullptr;

}  // namespace

Bytes Response(uint8_t status, const Bytes &data) {
  Bytes packet = {0x01, status, static_cast<uint8_t>(data.size()),
                  static_cast<uint8_t>(data.size() >> 8)};
  packet.insert(packet.end(), data.begin(), data.end());
  packet.insert(packet.end(), {0xAA, 0x55, 0x17});  // the host ignores the checksum
  return packet;
}

FakeTransport::FakeTransport() : record_{&Open, &Close, &Read, &Write, 64} { installed = this; }

FakeTransport::~FakeTransport() { installed = nullptr; }

std::vector<Bytes> FakeTransport::WritesOf(uint8_t code) const {
  std::vector<Bytes> found;
  std::copy_if(writes.begin(), writes.end(), std::back_inserter(found),
               [code](const Bytes &packet) { return packet.size() > 1 && packet[1] == code; });
  return found;
}

int32_t FakeTransport::Open() {
  ++installed->opens;
  return installed->openResult;
}

int32_t FakeTransport::Close() {
  ++installed->closes;
  return installed->closeResult;
}

int32_t FakeTransport::Write(const uint8_t *buffer, int32_t count) {
  installed->writes.emplace_back(buffer, buffer + count);
  auto failure = installed->writeFailureFor.find(buffer[1]);
  return failure == installed->writeFailureFor.end() ? 0 : failure->second;
}

int32_t FakeTransport::Read(uint8_t *buffer, int32_t count) {
  ++installed->reads;
  const Bytes &last = installed->writes.back();
  if (auto failure = installed->readFailureFor.find(last[1]);
      failure != installed->readFailureFor.end()) {
    return failure->second;
  }
  Bytes answer;
  if (!installed->responses.empty()) {
    answer = installed->responses.front();
    installed->responses.pop_front();
  } else if (installed->device) {
    answer = installed->device(last);
  }
  answer.resize(static_cast<size_t>(count), 0);
  std::memcpy(buffer, answer.data(), answer.size());
  return 0;
}

Bytes FakeDevice::Answer(const Bytes &command) {
  const uint8_t code = command[1];
  const uint8_t status = code == config_.failingCommand ? config_.failingStatus : 0;
  const auto u16 = [](uint16_t v) { return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; };
  const auto rowKey = [&] {
    return std::make_pair(command[4], static_cast<uint16_t>(command[5] | (command[6] << 8)));
  };
  switch (code) {
    case 0x38: {
      const uint32_t id = config_.siliconId;
      const uint32_t v = config_.blVersion;
      return Response(status, {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                               static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24),
                               config_.siliconRev, static_cast<uint8_t>(v),
                               static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)});
    }
    case 0x32: {
      Bytes range = u16(config_.firstRow);
      const Bytes last = u16(config_.lastRow);
      range.insert(range.end(), last.begin(), last.end());
      return Response(status, range);
    }
    case 0x33: {
      const uint8_t s = appStatusQueries_++ == 0 ? config_.firstAppStatus : config_.laterAppStatus;
      return Response(s, {config_.appValid, config_.appActive});
    }
    case 0x37:
      pending_.insert(pending_.end(), command.begin() + 4, command.end() - 3);
      return Response(status);
    case 0x39: {
      pending_.insert(pending_.end(), command.begin() + 7, command.end() - 3);
      const int sum = std::accumulate(pending_.begin(), pending_.end(), 0);
      rowChecksums_[rowKey()] = static_cast<uint8_t>(-sum);
      pending_.clear();
      return Response(status);
    }
    case 0x3A: {
      auto found = rowChecksums_.find(rowKey());
      return Response(status, {found == rowChecksums_.end() ? uint8_t{0} : found->second});
    }
    case 0x31:
      return Response(status, {config_.applicationChecksumValid});
    default:
      return Response(status);
  }
}

}  // namespace tarnwick::test
