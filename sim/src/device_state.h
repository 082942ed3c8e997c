#pragma once
// The inside of a SimulatedDevice, shared by the files that implement it.
// Every function here expects the caller to hold `mutex`.

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include <tarnwick/sim/simulated_device.h>

namespace tarnwick::sim {

struct detail::DeviceState {
  struct Faults {
    uint32_t failWrite = 0;
    uint32_t failRead = 0;
    uint32_t statusPacket = 0;
    uint8_t statusPacketValue = 0;
    std::optional<uint8_t> statusCommand;
    uint8_t statusCommandValue = 0;
    uint32_t garbleResponse = 0;
    Garble garble = Garble::StartByte;
    uint32_t silentPacket = 0;
    bool silent = false;
    uint32_t shortDescriptor = 0;
    uint32_t shortDescriptorLength = 0;
  };
  struct ArrayStore {
    FlashArray layout;
    std::vector<uint8_t> bytes;  // every row of the array, allocated once
  };

  explicit DeviceState(DeviceConfig deviceConfig);
  void MakeNew();  // the flash and mode of a device as made

  mutable std::mutex mutex;
  DeviceConfig config;
  std::vector<ArrayStore> flash;
  std::array<int16_t, 256> arrayIndex{};  // array ID -> index into flash, -1 if absent
  Mode mode = Mode::Application;
  uint32_t absentLeft = 0;
  bool unplugged = false;
  std::chrono::steady_clock::time_point absentUntil{};
  uint32_t generation = 0;
  std::function<void()> restartObserver;
  std::array<uint8_t, 18> appDescriptor{};  // taken from flash when the application starts
  uint8_t activeApplication = 0xFF;
  std::vector<uint8_t> rowBuffer;  // Send Data collects here; sized once
  size_t rowBufferLength = 0;
  std::array<uint8_t, kReportSize> response{};
  size_t responseLength = 0;
  bool responsePending = false;
  bool recording = true;
  std::vector<TrafficEntry> traffic;
  uint64_t packets = 0;
  Faults faults;

  bool Absent() const {
    return unplugged || absentLeft > 0 ||
           (config.absentTime.count() > 0 && std::chrono::steady_clock::now() < absentUntil);
  }
  Mode PresentMode() const { return Absent() ? Mode::Absent : mode; }
  ArrayStore *FindArray(uint8_t arrayId);
  const ArrayStore *FindArray(uint8_t arrayId) const;
  uint8_t *RowPointer(uint8_t arrayId, uint16_t row, uint16_t &rowSize);
  bool ApplicationValid() const;
  uint32_t FlashChecksum() const;
  void InstallApplication(uint16_t version);
  void Restart(Mode next);
  void Record(TrafficEntry::Direction direction, std::span<const uint8_t> bytes);

  // Bootloader protocol (bootloader_protocol.cpp).
  void HandlePacket(std::span<const uint8_t> report);
};

// Counts an armed fault down; true on the call that reaches it.
inline bool Tick(uint32_t &counter) {
  if (counter == 0) return false;
  return --counter == 0;
}

}  // namespace tarnwick::sim
