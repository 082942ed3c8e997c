#pragma once
// A BootloaderTransport in front of another one that counts the writes (one
// per exchange) and can keep a copy of every packet with the size of the
// response read for it, so that the device's side of a run can be replayed
// and timed alone.
//
// The callbacks carry no context: one wrapped transport at a time.

#include <tarnwick/cybtldr.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tarnwick::bench {

struct RecordedExchange {
  std::array<uint8_t, 64> packet{};
  uint8_t size = 0;
  uint8_t responseSize = 0;  // 0: no response was read (Exit Bootloader)
};

// record may be null; it is appended to during the run.
BootloaderTransport WrapCounting(const BootloaderTransport &inner,
                                 std::vector<RecordedExchange> *record = nullptr);
uint64_t CountedWrites();

// Writes every recorded packet through transport and reads its response;
// false when a callback fails.
bool Replay(const BootloaderTransport &transport, const std::vector<RecordedExchange> &exchanges);

}  // namespace tarnwick::bench
