/*
 * Answers USB requests for the simulated device as it was when last attached. Attach records mode,
 * generation and descriptors; Control then sorts setup packets into descriptor reads, HID class
 * requests and vendor requests, which go on to the device. Output reports reach the device through
 * OutputReport, whether they come directly or as SET_REPORT, and a response waits in a queue for
 * TakeInputReport. When the device's generation differs from the recorded one, Gone is true and
 * reports are refused until Attach runs again.
 */
#include "tarnwick/usbredir/usb_front.h"

#include <algorithm>
#include <array>

namespace tarnwick::usbredir {
namespace {

constexpr uint8_t kDirIn = 0x80;
constexpr uint8_t kTypeMask = 0x60, kTypeStandard = 0x00, kTypeClass = 0x20;
constexpr uint8_t kGetStatus = 0x00, kClearFeature = 0x01, kSetFeature = 0x03,
                  kGetDescriptor = 0x06;
constexpr uint8_t kHidSetReport = 0x09, kHidSetIdle = 0x0A, kHidSetProtocol = 0x0B;
constexpr uint8_t kHidReportTypeOutput = 0x02;

ControlReply Stall() { return {true, {}}; }

// The host's requested length is an upper limit: an 18-byte descriptor asked for with 8 is cut to
// its first 8 bytes, and asked for with 64 it goes out as 18.
ControlReply Data(Bytes bytes, uint16_t length) {
  if (bytes.size() > length) bytes.resize(length);
  return {false, std::move(bytes)};
}

std::array<uint8_t, 8> SetupBytes(const SetupPacket &s) {
  return {s.requestType,
          s.request,
          static_cast<uint8_t>(s.value & 0xFF),
          static_cast<uint8_t>(s.value >> 8),
          static_cast<uint8_t>(s.index & 0xFF),
          static_cast<uint8_t>(s.index >> 8),
          static_cast<uint8_t>(s.length & 0xFF),
          static_cast<uint8_t>(s.length >> 8)};
}

}  // namespace

bool UsbFront::Attach() {
  mode_ = device_.Enumerate();
  // Read after Enumerate, so that a change made by enumerating does not count as the device having
  // gone.
  generation_ = device_.Generation();
  // Responses from the previous connection must not reach the host over the new one.
  inputReports_.clear();
  if (mode_ == sim::Mode::Application) {
    std::array<uint8_t, 18> device{};
    device_.ReadDeviceDescriptor(device);
    descriptors_ = ApplicationDescriptors(device);
  } else if (mode_ == sim::Mode::Bootloader) {
    descriptors_ = BootloaderDescriptors(kOstrelVendorId, device_.ProductId());
  }
  return mode_ != sim::Mode::Absent;
}

bool UsbFront::Gone() const { return device_.Generation() != generation_; }

ControlReply UsbFront::Control(const SetupPacket &setup, std::span<const uint8_t> dataOut) {
  // Bits 5 and 6 hold the request type: 0x80 gives standard and 0x21 gives class. Whatever is
  // neither ends in the default branch.
  switch (setup.requestType & kTypeMask) {
    case kTypeStandard:
      return StandardRequest(setup);
    case kTypeClass:
      return ClassRequest(setup, dataOut);
    default: {
      // Vendor requests are the application's own (the restart request).
      if (mode_ != sim::Mode::Application) return Stall();
      const auto bytes = SetupBytes(setup);
      return device_.ControlRequest(bytes) ? ControlReply{} : Stall();
    }
  }
}

ControlReply UsbFront::StandardRequest(const SetupPacket &setup) const {
  // Features (remote wakeup, endpoint halt) have nothing to change here.
  if ((setup.requestType & kDirIn) == 0) {
    return setup.request == kClearFeature || setup.request == kSetFeature ? ControlReply{}
                                                                          : Stall();
  }
  // Two zero bytes say bus powered, no remote wakeup and, for an endpoint, not halted.
  if (setup.request == kGetStatus) return Data({0, 0}, setup.length);
  if (setup.request != kGetDescriptor) return Stall();
  // The value carries the type in its high byte and the index in its low byte: 0x0302 asks for
  // string 2.
  const auto type = static_cast<uint8_t>(setup.value >> 8);
  const auto index = static_cast<uint8_t>(setup.value & 0xFF);
  auto descriptor = Descriptor(type, index);
  return descriptor ? Data(std::move(*descriptor), setup.length) : Stall();
}

std::optional<Bytes> UsbFront::Descriptor(uint8_t type, uint8_t index) const {
  switch (type) {
    case 0x01:
      return descriptors_.device;
    case 0x02:
      if (index != 0) return std::nullopt;
      return descriptors_.configuration;
    case 0x03: {
      const auto it = descriptors_.strings.find(index);
      if (it == descriptors_.strings.end()) return std::nullopt;
      return it->second;
    }
    // The HID descriptors are filled for the bootloader only; empty ones lead to a stall instead
    // of an empty success.
    case 0x21:
      if (descriptors_.hidClass.empty()) return std::nullopt;
      return descriptors_.hidClass;
    case 0x22:
      if (descriptors_.hidReport.empty()) return std::nullopt;
      return descriptors_.hidReport;
    default:
      return std::nullopt;  // no device qualifier: a full-speed device
  }
}

ControlReply UsbFront::ClassRequest(const SetupPacket &setup, std::span<const uint8_t> dataOut) {
  // A report descriptor is what marks the attached device as HID, so class requests stall in
  // application mode.
  if (descriptors_.hidReport.empty()) return Stall();
  switch (setup.request) {
    case kHidSetIdle:
    case kHidSetProtocol:
      return {};
    case kHidSetReport:
      // A host without the OUT endpoint's path sends output reports here.
      if ((setup.value >> 8) != kHidReportTypeOutput) return Stall();
      return OutputReport(dataOut) ? ControlReply{} : Stall();
    default:
      return Stall();  // GET_REPORT: input only travels on the interrupt endpoint
  }
}

bool UsbFront::OutputReport(std::span<const uint8_t> data) {
  // mode_ dates from the last Attach, so Gone is needed too: after a restart the mode can still
  // say Bootloader while that connection is over.
  if (mode_ != sim::Mode::Bootloader || Gone()) return false;
  // A short transfer is a report whose tail is zero.
  Bytes report(std::max<size_t>(data.size(), kReportSize), 0);
  std::copy(data.begin(), data.end(), report.begin());
  if (!device_.Write(report)) return false;
  // Fetched at once, so a caller finds the response in the queue as soon as this returns true.
  CollectResponse();
  return true;
}

void UsbFront::CollectResponse() {
  if (!device_.HasPendingResponse()) return;
  // Full size and zeroed beforehand, so a shorter response still goes out as a 64-byte report.
  Bytes report(kReportSize, 0);
  if (device_.Read(report) > 0) inputReports_.push_back(std::move(report));
}

std::optional<Bytes> UsbFront::TakeInputReport() {
  if (inputReports_.empty()) return std::nullopt;
  Bytes report = std::move(inputReports_.front());
  inputReports_.pop_front();
  return report;
}

}  // namespace tarnwick::usbredir
