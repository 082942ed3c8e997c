#include "counting_transport.h"

#include <algorithm>

namespace tarnwick::bench {
namespace {

BootloaderTransport inner{};
std::vector<RecordedExchange> *recording = nullptr;
uint64_t writes = 0;

int32_t Open() { return inner.open(); }
int32_t Close() { return inner.close(); }

int32_t Write(const uint8_t *buffer, int32_t count) {
  ++writes;
  if (recording != nullptr && count >= 0) {
    RecordedExchange &entry = recording->emplace_back();
    entry.size = static_cast<uint8_t>(std::min<int32_t>(count, entry.packet.size()));
    std::copy_n(buffer, entry.size, entry.packet.begin());
  }
  return inner.write(buffer, count);
}

int32_t Read(uint8_t *buffer, int32_t count) {
  if (recording != nullptr && !recording->empty()) {
    recording->back().responseSize = static_cast<uint8_t>(count);
  }
  return inner.read(buffer, count);
}

}  // namespace

BootloaderTransport WrapCounting(const BootloaderTransport &wrapped,
                                 std::vector<RecordedExchange> *record) {
  inner = wrapped;
  recording = record;
  writes = 0;
  return BootloaderTransport{Open, Close, Read, Write, wrapped.maxPacketLength};
}

uint64_t CountedWrites() { return writes; }

bool Replay(const BootloaderTransport &transport, const std::vector<RecordedExchange> &exchanges) {
  std::array<uint8_t, 512> response{};
  if (transport.open() != 0) return false;
  for (const RecordedExchange &e : exchanges) {
    if (transport.write(e.packet.data(), e.size) != 0) return false;
    if (e.responseSize != 0 && transport.read(response.data(), e.responseSize) != 0) return false;
  }
  return transport.close() == 0;
}

}  // namespace tarnwick::bench
