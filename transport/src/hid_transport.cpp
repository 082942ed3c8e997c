#include <tarnwick/transport/hid_transport.h>

#include <tarnwick/transport/detail_log.h>

#include <algorithm>
#include <array>
#include <string>

#include "wide_text.h"

namespace tarnwick {

namespace {

constexpr int kStopped = -2;

// "5 s", or "250 ms" where whole seconds would not say it.
std::string DurationText(int milliseconds) {
  if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " s";
  return std::to_string(milliseconds) + " ms";
}

}  // namespace

void HidTransport::ReportFailure(const char *what, const std::string &text) {
  lastFailure_ = std::string(what) + text;
  WriteDetail(lastFailure_);
}

// 0 when the whole time passed without an answer; kStopped when a stop came first.
int HidTransport::ReadInSlices(unsigned char *report, size_t length) {
  // Zero and negative times are hidapi's own (no wait; wait for ever): passed as they are.
  if (readTimeoutMs_ <= 0) return hid_.ReadTimeout(device_, report, length, readTimeoutMs_);
  for (int waited = 0; waited < readTimeoutMs_;) {
    const int slice = std::min(kHidReadSliceMs, readTimeoutMs_ - waited);
    const int received = hid_.ReadTimeout(device_, report, length, slice);
    if (received != 0) return received;
    waited += slice;
    if (stop_.stop_requested()) return kStopped;
  }
  return 0;
}

int32_t HidTransport::Read(std::span<uint8_t> buffer) {
  if (device_ == nullptr || buffer.size() > kMaxHidPacket) return -1;
  // Bytes that a shorter report leaves unfilled read as zero.
  std::array<unsigned char, kMaxHidPacket> report{};
  const int received = buffer.empty() ? hid_.ReadTimeout(device_, report.data(), 0, readTimeoutMs_)
                                      : ReadInSlices(report.data(), buffer.size());
  if (received == kStopped) return -1;
  if (received < 0) {
    ReportFailure("USB HID Read Failure: ", WideToUtf8(hid_.Error(device_)));
  } else if (received == 0 && !buffer.empty()) {
    ReportFailure("USB HID Read Failure: ", "timed out after " + DurationText(readTimeoutMs_));
  }
  std::copy_n(report.begin(), buffer.size(), buffer.begin());
  return received < 0 || (received == 0 && !buffer.empty()) ? -1 : 0;
}

int32_t HidTransport::Write(std::span<const uint8_t> packet) {
  if (device_ == nullptr || packet.size() > kMaxHidPacket) return -1;
  // The bootloader uses no report IDs, so every output report carries ID 0.
  std::array<unsigned char, kMaxHidPacket + 1> report{};
  std::copy(packet.begin(), packet.end(), report.begin() + 1);
  if (hid_.Write(device_, report.data(), packet.size() + 1) < 0) {
    ReportFailure("USB HID Write Failure: ", WideToUtf8(hid_.Error(device_)));
    return -1;
  }
  return 0;
}

}  // namespace tarnwick
