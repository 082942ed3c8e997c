/*
 * Recording relies on call order: a write opens an entry and the read after it fills in that
 * entry's response size. Replay later walks the entries in the same order.
 */
#include "counting_transport.h"

#include <algorithm>

namespace tarnwick::bench {

int32_t CountingTransport::Write(std::span<const uint8_t> packet) {
  // Counted before forwarding, so a write that fails still counts.
  ++writes_;
  if (record_ != nullptr) {
    RecordedExchange &entry = record_->emplace_back();
    entry.size = static_cast<uint8_t>(std::min(packet.size(), entry.packet.size()));
    std::copy_n(packet.begin(), entry.size, entry.packet.begin());
  }
  return inner_.Write(packet);
}

int32_t CountingTransport::Read(std::span<uint8_t> buffer) {
  // A read before the first recorded write has no entry to belong to.
  if (record_ != nullptr && !record_->empty()) {
    record_->back().responseSize = static_cast<uint8_t>(buffer.size());
  }
  return inner_.Read(buffer);
}

bool Replay(PacketTransport &transport, const std::vector<RecordedExchange> &exchanges) {
  std::array<uint8_t, 512> response{};
  if (transport.Open() != 0) return false;
  for (const RecordedExchange &e : exchanges) {
    if (transport.Write(std::span(e.packet.data(), e.size)) != 0) return false;
    // Size 0 means the recorded run read nothing here, so nothing is read now.
    if (e.responseSize != 0 && transport.Read(std::span(response.data(), e.responseSize)) != 0)
      return false;
  }
  return transport.Close() == 0;
}

}  // namespace tarnwick::bench
