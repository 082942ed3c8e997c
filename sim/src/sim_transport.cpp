#include <tarnwick/sim/sim_transport.h>

namespace tarnwick::sim {

int32_t SimTransport::Open() {
  opens_.fetch_add(1);
  return options_.openResult;
}

int32_t SimTransport::Close() {
  closes_.fetch_add(1);
  return options_.closeResult;
}

int32_t SimTransport::Write(std::span<const uint8_t> packet) {
  return device_.Write(packet) ? 0 : -1;
}

// A device with nothing to say fails the read, as a timed-out one would.
int32_t SimTransport::Read(std::span<uint8_t> buffer) { return device_.Read(buffer) > 0 ? 0 : -1; }

}  // namespace tarnwick::sim
