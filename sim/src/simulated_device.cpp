/*
 * Keeps the whole simulated device in one DeviceState: flash rows, mode, bus presence, the unread
 * response, armed faults and traffic. The SimulatedDevice methods lock its mutex and then work on
 * the state, whose own methods take no lock and so can call each other. Write feeds a report to
 * HandlePacket in bootloader mode, and Read collects from the single response slot. ControlRequest
 * leaves the application for the bootloader through Restart, which makes the device absent as long
 * as the config asks and bumps the generation. Whether the flash holds an application is decided
 * from its bytes, by descriptor and checksum.
 */
#include <tarnwick/sim/simulated_device.h>

#include <algorithm>
#include <stdexcept>

#include <tarnwick/device/application_checksum.h>
#include <tarnwick/device/device_descriptor.h>

#include "device_state.h"

namespace tarnwick::sim {
namespace {

// Row ranges are inclusive, so firstRow equal to lastRow is a legal one-row array. A repeated ID
// is refused because arrayIndex can map an ID to one store only.
void CheckLayout(const DeviceConfig &config) {
  std::array<bool, 256> seen{};
  for (const FlashArray &a : config.arrays) {
    if (a.rowSize == 0 || a.rowSize > 512 || a.lastRow < a.firstRow || seen[a.id])
      throw std::invalid_argument("SimulatedDevice: bad flash array layout");
    seen[a.id] = true;
  }
}

}  // namespace

detail::DeviceState::DeviceState(DeviceConfig deviceConfig) : config(std::move(deviceConfig)) {
  // Has to come before the loop below, whose row count would wrap for a lastRow under firstRow.
  CheckLayout(config);
  arrayIndex.fill(-1);
  size_t widest = 0;
  for (const FlashArray &a : config.arrays) {
    // The size before push_back is the index the new store gets. IDs are unique, so it is at most
    // 255 and fits the int16_t.
    arrayIndex[a.id] = static_cast<int16_t>(flash.size());
    // Both ends count, hence the + 1: rows 0 to 0xFFFF make 65536, one more than a uint16_t can
    // hold.
    size_t rows = static_cast<size_t>(a.lastRow) - a.firstRow + 1;
    flash.push_back({a, std::vector<uint8_t>(rows * a.rowSize, kErasedByte)});
    widest = std::max<size_t>(widest, a.rowSize);
  }
  rowBuffer.resize(widest);
  MakeNew();
}

// The erase comes first, as InstallApplication checksums whatever the flash then holds. Presence,
// generation, faults and traffic are left to the caller.
void detail::DeviceState::MakeNew() {
  for (ArrayStore &a : flash) std::fill(a.bytes.begin(), a.bytes.end(), kErasedByte);
  activeApplication = config.activeApplication;
  InstallApplication(config.appVersion);
  mode = config.startInBootloader ? Mode::Bootloader : Mode::Application;
}

detail::DeviceState::ArrayStore *detail::DeviceState::FindArray(uint8_t arrayId) {
  int16_t i = arrayIndex[arrayId];
  return i < 0 ? nullptr : &flash[static_cast<size_t>(i)];
}

const detail::DeviceState::ArrayStore *detail::DeviceState::FindArray(uint8_t arrayId) const {
  int16_t i = arrayIndex[arrayId];
  return i < 0 ? nullptr : &flash[static_cast<size_t>(i)];
}

// Sets rowSize only on success. Rows lie back to back from firstRow: with firstRow 16 and 128-byte
// rows, row 18 starts at byte 256.
uint8_t *detail::DeviceState::RowPointer(uint8_t arrayId, uint16_t row, uint16_t &rowSize) {
  ArrayStore *a = FindArray(arrayId);
  if (!a || row < a->layout.firstRow || row > a->layout.lastRow) return nullptr;
  rowSize = a->layout.rowSize;
  return a->bytes.data() + static_cast<size_t>(row - a->layout.firstRow) * rowSize;
}

// The application the device ships with carries its descriptor and checksum
// where an update would put them, so that the flash alone says what runs.
void detail::DeviceState::InstallApplication(uint16_t version) {
  // Set even when the return below leaves the flash without an application, so ProductId still has
  // a descriptor to read.
  appDescriptor = AppDeviceDescriptor(config.appProductId, version);
  ArrayStore *a0 = FindArray(0);
  if (!a0 || a0->layout.rowSize < kAppHeaderSize) return;
  std::copy(appDescriptor.begin(), appDescriptor.end(), a0->bytes.begin());
  std::span<uint8_t> row0(a0->bytes.data(), a0->layout.rowSize);
  // Summed once the descriptor is in place, so a later FlashChecksum meets the same row content.
  StoreAppChecksum(row0, FlashChecksum());
}

uint32_t detail::DeviceState::FlashChecksum() const {
  uint32_t sum = 0;
  for (const ArrayStore &a : flash) {
    const size_t size = a.layout.rowSize;
    // A 32-bit counter: a uint16_t would wrap to 0 after a lastRow of 0xFFFF and the loop would
    // not end.
    for (uint32_t r = a.layout.firstRow; r <= a.layout.lastRow; ++r) {
      std::span<const uint8_t> data(a.bytes.data() + (r - a.layout.firstRow) * size, size);
      auto row = static_cast<uint16_t>(r);
      // The last argument marks array 0's lowest row, the one that holds the stored checksum.
      sum += AppChecksumOfRow(a.layout.id, row, data, a.layout.id == 0 && r == a.layout.firstRow);
    }
  }
  return sum;
}

// As a real bootloader decides: array 0's lowest row begins with a device
// descriptor of ours and the application checksum stored after it matches the
// flash. Half-written, aborted or mixed images fail the checksum.
bool detail::DeviceState::ApplicationValid() const {
  const ArrayStore *a0 = FindArray(0);
  if (!a0 || a0->layout.rowSize < kAppHeaderSize) return false;
  const std::span<const uint8_t> header(a0->bytes.data(), kAppHeaderSize);
  // 0x12 is a device descriptor's length, 18, and 0x01 its type. Both are tested before the parse
  // result is dereferenced; a row filled with one erased value cannot match both.
  if (header[0] != 0x12 || header[1] != 0x01 ||
      ParseDeviceDescriptor(header)->vendorId != kOstrelVendorId)
    return false;
  return StoredAppChecksum(header) == FlashChecksum();
}

// The unread response and the half-collected row belong to the connection that ends here, so they
// are dropped.
void detail::DeviceState::Restart(Mode next) {
  ++generation;
  mode = next;
  absentLeft = config.absentEnumerations;
  absentUntil = std::chrono::steady_clock::now() + config.absentTime;
  responsePending = false;
  rowBufferLength = 0;
  // Read again from flash, so a newly written image shows its own product ID and version from this
  // start on. Going to the bootloader keeps the old copy.
  if (next == Mode::Application)
    std::copy_n(FindArray(0)->bytes.begin(), appDescriptor.size(), appDescriptor.begin());
  // Runs with the mutex held, and the mutex is not recursive: an observer that calls back into the
  // device would deadlock.
  if (restartObserver) restartObserver();
}

void detail::DeviceState::Record(TrafficEntry::Direction direction,
                                 std::span<const uint8_t> bytes) {
  if (recording) traffic.push_back({direction, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

SimulatedDevice::SimulatedDevice(DeviceConfig config)
    : state_(std::make_unique<detail::DeviceState>(std::move(config))) {}

SimulatedDevice::~SimulatedDevice() = default;

// Uses up one absence per call: with absentLeft at 2, two calls answer Absent and the third goes
// by the clock and the mode. While unplugged the count stands still. CurrentMode looks without
// counting.
Mode SimulatedDevice::Enumerate() {
  std::lock_guard lock(state_->mutex);
  if (state_->unplugged) return Mode::Absent;
  if (state_->absentLeft > 0) {
    --state_->absentLeft;
    return Mode::Absent;
  }
  return state_->PresentMode();
}

Mode SimulatedDevice::CurrentMode() const {
  std::lock_guard lock(state_->mutex);
  return state_->PresentMode();
}

uint32_t SimulatedDevice::Generation() const {
  std::lock_guard lock(state_->mutex);
  return state_->generation;
}

void SimulatedDevice::SetRestartObserver(std::function<void()> observer) {
  std::lock_guard lock(state_->mutex);
  state_->restartObserver = std::move(observer);
}

uint32_t SimulatedDevice::AbsentEnumerationsLeft() const {
  std::lock_guard lock(state_->mutex);
  return state_->absentLeft;
}

// Speaks for the timed absence only; one counted by Enumerate or caused by Unplug has no end time
// to give.
std::optional<std::chrono::steady_clock::time_point> SimulatedDevice::BackAt() const {
  std::lock_guard lock(state_->mutex);
  if (state_->config.absentTime.count() == 0 ||
      std::chrono::steady_clock::now() >= state_->absentUntil) {
    return std::nullopt;
  }
  return state_->absentUntil;
}

// Flash and mode are kept, so Row and ApplicationVersion still tell what the device held.
void SimulatedDevice::Unplug() {
  std::lock_guard lock(state_->mutex);
  detail::DeviceState &s = *state_;
  s.unplugged = true;
  ++s.generation;
  s.responsePending = false;
  s.rowBufferLength = 0;
  if (s.restartObserver) s.restartObserver();
}

// Flash, faults and traffic start over, but the generation counts on, so a comparison with an
// older value still shows the change. The observer, the packet count, the recording switch and any
// changed silicon values stay.
void SimulatedDevice::PlugInNew() {
  std::lock_guard lock(state_->mutex);
  detail::DeviceState &s = *state_;
  s.MakeNew();
  s.unplugged = false;
  s.absentLeft = 0;
  s.absentUntil = {};
  ++s.generation;
  s.responsePending = false;
  s.rowBufferLength = 0;
  s.faults = {};
  s.traffic = {};
  if (s.restartObserver) s.restartObserver();
}

// Application mode answers from appDescriptor, not from flash, so a row changed by SetRow does not
// show here before a restart.
uint16_t SimulatedDevice::ProductId() const {
  std::lock_guard lock(state_->mutex);
  switch (state_->PresentMode()) {
    case Mode::Application:
      return ParseDeviceDescriptor(state_->appDescriptor)->productId;
    case Mode::Bootloader:
      return state_->config.bootloaderProductId;
    case Mode::Absent:
      break;
  }
  return 0;
}

// Refused reads do not count toward the fault. A read shortened to 8 copies 8 bytes and leaves the
// other 10 of out untouched; a fault length above 18 is cut to 18.
int SimulatedDevice::ReadDeviceDescriptor(std::span<uint8_t, 18> out) {
  std::lock_guard lock(state_->mutex);
  if (state_->PresentMode() != Mode::Application) return -1;
  uint32_t length = 18;
  if (Tick(state_->faults.shortDescriptor))
    length = std::min<uint32_t>(length, state_->faults.shortDescriptorLength);
  std::copy_n(state_->appDescriptor.begin(), length, out.begin());
  return static_cast<int>(length);
}

bool SimulatedDevice::ControlRequest(std::span<const uint8_t, 8> setup) {
  std::lock_guard lock(state_->mutex);
  if (state_->PresentMode() != Mode::Application ||
      !std::equal(setup.begin(), setup.end(), kRestartRequestBytes.begin()))
    return false;
  state_->Restart(Mode::Bootloader);
  return true;
}

std::optional<uint16_t> SimulatedDevice::ApplicationVersion() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->ApplicationValid()) return std::nullopt;
  // ApplicationValid has just confirmed that array 0 exists, so FindArray cannot return null here.
  const std::span<const uint8_t> row0 = state_->FindArray(0)->bytes;
  return ParseDeviceDescriptor(row0)->bcdDevice;
}

bool SimulatedDevice::Write(std::span<const uint8_t> report) {
  std::lock_guard lock(state_->mutex);
  // The mode is tested first, so writes refused for the mode do not use up the count. A failed
  // write never reaches HandlePacket.
  if (state_->PresentMode() != Mode::Bootloader || Tick(state_->faults.failWrite)) return false;
  state_->HandlePacket(report);
  return true;
}

int SimulatedDevice::Read(std::span<uint8_t> out) {
  std::lock_guard lock(state_->mutex);
  detail::DeviceState &s = *state_;
  // The fault is ticked before the pending test, so polls that find nothing count too. A failed
  // read leaves the response in place for the next one.
  if (s.PresentMode() != Mode::Bootloader || Tick(s.faults.failRead)) return -1;
  if (!s.responsePending) return 0;
  size_t n = std::min(out.size(), s.responseLength);
  std::copy_n(s.response.begin(), n, out.begin());
  // A 7-byte response in a 64-byte buffer is followed by 57 zeros, and the call returns 7.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), 0);
  s.responsePending = false;
  return static_cast<int>(s.responseLength);
}

bool SimulatedDevice::HasPendingResponse() const {
  std::lock_guard lock(state_->mutex);
  return state_->responsePending;
}

std::vector<uint8_t> SimulatedDevice::Row(uint8_t arrayId, uint16_t row) const {
  std::lock_guard lock(state_->mutex);
  uint16_t size = 0;
  const uint8_t *p = state_->RowPointer(arrayId, row, size);
  return p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{};
}

// Short data is padded with the erased byte, long data is cut, and a row outside the layout is
// ignored. The application checksum is not recomputed.
void SimulatedDevice::SetRow(uint8_t arrayId, uint16_t row, std::span<const uint8_t> data) {
  std::lock_guard lock(state_->mutex);
  uint16_t size = 0;
  uint8_t *p = state_->RowPointer(arrayId, row, size);
  if (!p) return;
  size_t n = std::min<size_t>(size, data.size());
  std::copy_n(data.begin(), n, p);
  std::fill(p + n, p + size, kErasedByte);
}

void SimulatedDevice::InstallApplication(uint16_t version) {
  std::lock_guard lock(state_->mutex);
  state_->InstallApplication(version);
}

bool SimulatedDevice::ApplicationValid() const {
  std::lock_guard lock(state_->mutex);
  return state_->ApplicationValid();
}

void SimulatedDevice::SetRecording(bool on) {
  std::lock_guard lock(state_->mutex);
  state_->recording = on;
}

std::vector<TrafficEntry> SimulatedDevice::Traffic() const {
  std::lock_guard lock(state_->mutex);
  return state_->traffic;
}

void SimulatedDevice::ClearTraffic() {
  std::lock_guard lock(state_->mutex);
  state_->traffic.clear();
}

uint64_t SimulatedDevice::PacketsReceived() const {
  std::lock_guard lock(state_->mutex);
  return state_->packets;
}

// Counts from this call: 3 lets two writes pass and fails the third, 1 fails the next, 0 disarms.
// The counter then rests at 0, so the fault fires once.
void SimulatedDevice::FailNthWrite(uint32_t n) {
  std::lock_guard lock(state_->mutex);
  state_->faults.failWrite = n;
}

void SimulatedDevice::FailNthRead(uint32_t n) {
  std::lock_guard lock(state_->mutex);
  state_->faults.failRead = n;
}

void SimulatedDevice::AnswerStatusToNthPacket(uint32_t n, uint8_t status) {
  std::lock_guard lock(state_->mutex);
  state_->faults.statusPacket = n;
  state_->faults.statusPacketValue = status;
}

// Armed by command byte, not by a count, and kept apart from the Nth-packet fault, so both can be
// set together.
void SimulatedDevice::AnswerStatusToCommand(uint8_t command, uint8_t status) {
  std::lock_guard lock(state_->mutex);
  state_->faults.statusCommand = command;
  state_->faults.statusCommandValue = status;
}

void SimulatedDevice::GarbleNthResponse(uint32_t n, Garble how) {
  std::lock_guard lock(state_->mutex);
  state_->faults.garbleResponse = n;
  state_->faults.garble = how;
}

void SimulatedDevice::GoSilentAtNthPacket(uint32_t n) {
  std::lock_guard lock(state_->mutex);
  state_->faults.silentPacket = n;
}

void SimulatedDevice::ShortenNthDescriptorRead(uint32_t n, uint32_t length) {
  std::lock_guard lock(state_->mutex);
  state_->faults.shortDescriptor = n;
  state_->faults.shortDescriptorLength = length;
}

// Changes the config, not the faults, so neither ClearFaults nor PlugInNew undoes it.
void SimulatedDevice::SetReportedSiliconId(uint32_t id) {
  std::lock_guard lock(state_->mutex);
  state_->config.siliconId = id;
}

void SimulatedDevice::SetReportedSiliconRevision(uint8_t revision) {
  std::lock_guard lock(state_->mutex);
  state_->config.siliconRevision = revision;
}

void SimulatedDevice::SetReportedBootloaderVersion(uint32_t version) {
  std::lock_guard lock(state_->mutex);
  state_->config.bootloaderVersion = version;
}

// Replacing the whole struct also resets the silent flag and the status command, not just the
// counters.
void SimulatedDevice::ClearFaults() {
  std::lock_guard lock(state_->mutex);
  state_->faults = {};
}

}  // namespace tarnwick::sim
