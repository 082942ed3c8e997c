#pragma once
// A PacketTransport in front of another one that counts the writes (one per
// exchange) and can keep a copy of every packet with the size of the response
// read for it, so that the device's side of a run can be replayed and timed
// alone.

#include <tarnwick/transport/packet_transport.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tarnwick::bench {

struct RecordedExchange {
  std::array<uint8_t, 64> packet{};
  uint8_t size = 0;
  uint8_t responseSize = 0;  // 0: no response was read (Exit Bootloader)
};

class CountingTransport final : public PacketTransport {
 public:
  // record may be null; it is appended to during the run.
  explicit CountingTransport(PacketTransport &inner,
                             std::vector<RecordedExchange> *record = nullptr)
      : inner_(inner), record_(record) {}

  int32_t Open() override { return inner_.Open(); }
  int32_t Close() override { return inner_.Close(); }
  int32_t Read(std::span<uint8_t> buffer) override;
  int32_t Write(std::span<const uint8_t> packet) override;
  uint32_t MaxPacketLength() const override { return inner_.MaxPacketLength(); }

  uint64_t writes() const { return writes_; }

 private:
  PacketTransport &inner_;
  std::vector<RecordedExchange> *record_;
  uint64_t writes_ = 0;
};

// Writes every recorded packet through transport and reads its response;
// false when a call fails.
bool Replay(PacketTransport &transport, const std::vector<RecordedExchange> &exchanges);

}  // namespace tarnwick::bench
