#include <tarnwick/sim/sim_transport.h>

#include <atomic>

namespace tarnwick::sim {
namespace {

// The callbacks carry no context, so the bound device lives here.
std::atomic<SimulatedDevice *> boundDevice{nullptr};
std::atomic<int32_t> openResult{0};
std::atomic<int32_t> closeResult{0};
std::atomic<uint32_t> opens{0};
std::atomic<uint32_t> closes{0};

int32_t Open() {
  opens.fetch_add(1);
  return openResult.load();
}

int32_t Close() {
  closes.fetch_add(1);
  return closeResult.load();
}

int32_t Write(const uint8_t *buffer, int32_t count) {
  SimulatedDevice *device = boundDevice.load();
  if (!device || !buffer || count < 0) return -1;
  return device->Write(std::span(buffer, static_cast<size_t>(count))) ? 0 : -1;
}

// A device with nothing to say fails the read, as a timed-out one would.
int32_t Read(uint8_t *buffer, int32_t count) {
  SimulatedDevice *device = boundDevice.load();
  if (!device || !buffer || count < 0) return -1;
  return device->Read(std::span(buffer, static_cast<size_t>(count))) > 0 ? 0 : -1;
}

}  // namespace

BootloaderTransport BindSimTransport(SimulatedDevice &device, SimTransportOptions options) {
  openResult = options.openResult;
  closeResult = options.closeResult;
  opens = 0;
  closes = 0;
  boundDevice = &device;
  return BootloaderTransport{Open, Close, Read, Write, options.maxPacketLength};
}

void UnbindSimTransport() { boundDevice = nullptr; }

SimTransportCalls SimTransportCallCounts() { return {opens.load(), closes.load()}; }

}  // namespace tarnwick::sim
