/*
 * Turns a short text such as "write@3" into the call that arms that fault on a simulated device.
 * The kind is checked first, then the number after the last '@', then the digits of a status;
 * malformed text throws before the device is touched.
 */
#include <tarnwick/sim/simulated_faults.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace tarnwick::sim {
namespace {

constexpr uint8_t kExitBootloaderCommand = 0x3B;
constexpr std::string_view kStatusKind = "status=0x";

// Digits only, in the given base: std::stoul would also take spaces, a sign,
// 0x and (in base 0) a leading 0 as octal.
template <typename T>
std::optional<T> ParseDigits(std::string_view text, int base) {
  T value = 0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // from_chars stops at the first character it cannot use, so "12x" is caught by stop != end; a
  // value too large for T sets error.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

[[noreturn]] void Refuse(const std::string &fault, const std::string &problem) {
  throw std::invalid_argument("simulated fault \"" + fault + "\": " + problem);
}

uint32_t PacketNumber(std::string_view text, const std::string &fault) {
  const std::optional<uint32_t> n = ParseDigits<uint32_t>(text, 10);
  // 0 is refused because a zero counter means that nothing is armed.
  if (!n || *n < 1 || *n > kMaxFaultPacket) {
    Refuse(fault, "N must be an integer from 1 to " + std::to_string(kMaxFaultPacket));
  }
  return *n;
}

uint8_t Status(std::string_view kind, const std::string &fault) {
  const std::string_view digits = kind.substr(kStatusKind.size());
  const std::optional<uint8_t> status = ParseDigits<uint8_t>(digits, 16);
  // The length is tested as well, since "A" alone would parse: "status=0x0A" leaves "0A", which
  // gives 10.
  if (digits.size() != 2 || !status) {
    Refuse(fault, "SS must be two hexadecimal digits, as in status=0x0A@3");
  }
  return *status;
}

}  // namespace

void ArmSimulatedFault(SimulatedDevice &device, const std::string &fault) {
  if (fault == "exit") {
    // Exit Bootloader has no answer: one with an error status is a packet the device dropped.
    device.AnswerStatusToCommand(kExitBootloaderCommand, kStatusBadFrame);
    return;
  }
  const size_t at = fault.rfind('@');
  const std::string_view kind = std::string_view(fault).substr(0, at);
  const bool known = kind == "read" || kind == "write" || kind == "garble" || kind == "silent" ||
                     kind.starts_with(kStatusKind);
  // Without an '@', kind is the whole text, so a bare "read" counts as known and has to be refused
  // here, before at + 1 is used.
  if (at == std::string::npos || !known) {
    Refuse(fault, "give read@N, write@N, garble@N, status=0xSS@N, silent@N or exit");
  }
  const uint32_t n = PacketNumber(std::string_view(fault).substr(at + 1), fault);
  if (kind == "read") return device.FailNthRead(n);
  if (kind == "write") return device.FailNthWrite(n);
  if (kind == "garble") return device.GarbleNthResponse(n, Garble::EndByte);
  if (kind == "silent") return device.GoSilentAtNthPacket(n);
  device.AnswerStatusToNthPacket(n, Status(kind, fault));
}

}  // namespace tarnwick::sim
