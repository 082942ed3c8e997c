#include <tarnwick/sim/simulated_faults.h>

#include <cstdint>
#include <stdexcept>

namespace tarnwick::sim {
namespace {

constexpr uint8_t kExitBootloaderCommand = 0x3B;

uint32_t ParseNumber(const std::string &text, const std::string &fault) {
  size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used, 0);
  } catch (const std::exception &) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value == 0 || value > UINT32_MAX) {
    throw std::invalid_argument("bad number in simulated fault " + fault);
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

void ArmSimulatedFault(SimulatedDevice &device, const std::string &fault) {
  if (fault == "exit") {
    // Exit Bootloader has no answer: one with an error status is a packet the device dropped.
    device.AnswerStatusToCommand(kExitBootloaderCommand, kStatusBadFrame);
    return;
  }
  const size_t at = fault.rfind('@');
  if (at == std::string::npos) throw std::invalid_argument("simulated fault without @N: " + fault);
  const std::string kind = fault.substr(0, at);
  const uint32_t n = ParseNumber(fault.substr(at + 1), fault);
  if (kind == "read") return device.FailNthRead(n);
  if (kind == "write") return device.FailNthWrite(n);
  if (kind == "garble") return device.GarbleNthResponse(n, Garble::EndByte);
  if (kind == "silent") return device.GoSilentAtNthPacket(n);
  if (kind.rfind("status=", 0) == 0) {
    const uint32_t status = ParseNumber(kind.substr(7), fault);
    if (status > 0xFF) throw std::invalid_argument("status out of range in " + fault);
    return device.AnswerStatusToNthPacket(n, static_cast<uint8_t>(status));
  }
  throw std::invalid_argument("unknown simulated fault " + fault);
}

}  // namespace tarnwick::sim
