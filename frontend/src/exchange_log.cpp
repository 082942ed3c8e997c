#include <tarnwick/frontend/exchange_log.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace tarnwick::frontend {
namespace {

constexpr size_t kFrameBytes = 7;  // start, code, length (2), checksum (2), end

// A bootloader packet's own length, from its length field; all of it otherwise.
size_t PacketLength(const unsigned char *packet, size_t length) {
  if (length < kFrameBytes || packet[0] != 0x01) return length;
  return std::min(length, kFrameBytes + (packet[2] | packet[3] << 8));
}

}  // namespace

int ExchangeLogHidApi::ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                                   int milliseconds) const {
  const int received = ForwardingHidApi::ReadTimeout(device, data, length, milliseconds);
  if (received > 0) Line("got", data, PacketLength(data, static_cast<size_t>(received)));
  return received;
}

int ExchangeLogHidApi::Write(hid_device *device, const unsigned char *data, size_t length) const {
  // The first byte is the report ID, not the packet's.
  if (length > 0) Line("sent", data + 1, length - 1);
  return ForwardingHidApi::Write(device, data, length);
}

void ExchangeLogHidApi::Line(const char *what, const unsigned char *packet, size_t length) const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string line = what;
  for (size_t i = 0; i < length; ++i) {
    line += ' ';
    line += kDigits[packet[i] >> 4];
    line += kDigits[packet[i] & 0xF];
  }
  std::lock_guard lock(mutex_);
  log_ << line << '\n' << std::flush;
}

}  // namespace tarnwick::frontend
