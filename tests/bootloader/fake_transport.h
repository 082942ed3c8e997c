#pragma once

#include <tarnwick/cybtldr.h>
#include "plain_binding.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "packet.h"

namespace tarnwick::test {

// The code byte of a host command, for matching recorded packets.
constexpr uint8_t CodeOf(bootloader::Command command) { return static_cast<uint8_t>(command); }

using Bytes = std::vector<uint8_t>;

// A response packet with the given status and data, framed as the device
// frames it.
Bytes Response(uint8_t status, const Bytes &data = {});

// A transport that records every packet and replays queued responses (or,
// when the queue is empty, asks `device`). It binds itself for its lifetime,
// so one fake lives at a time; Reset starts a fresh one in its place.
class FakeTransport final : public PacketTransport {
 public:
  FakeTransport() { Bind(); }
  FakeTransport(const FakeTransport &) = delete;
  FakeTransport &operator=(const FakeTransport &) = delete;

  // A copy of the bound record, which tests may change (maxPacketLength).
  const BootloaderTransport *record() const { return &record_; }
  BootloaderTransport &mutableRecord() { return record_; }

  // Back to a fresh fake: no packets, responses, device or faults.
  void Reset();

  // Writes whose command code is `code`.
  std::vector<Bytes> WritesOf(uint8_t code) const;
  bool Sent(uint8_t code) const { return !WritesOf(code).empty(); }

  int32_t Open() override;
  int32_t Close() override;
  int32_t Read(std::span<uint8_t> buffer) override;
  int32_t Write(std::span<const uint8_t> packet) override;
  uint32_t MaxPacketLength() const override { return 64; }

  std::vector<Bytes> writes;
  std::deque<Bytes> responses;
  std::function<Bytes(const Bytes &command)> device;
  int32_t openResult = 0;
  int32_t closeResult = 0;
  std::map<uint8_t, int32_t> writeFailureFor;  // command code -> callback result
  std::map<uint8_t, int32_t> readFailureFor;
  std::function<void(uint8_t code)> beforeRead;  // with the last command's code
  int opens = 0;
  int closes = 0;
  int reads = 0;

 private:
  void Bind();

  std::optional<TransportBinding> binding_;
  BootloaderTransport record_{};
};

// A small bootloader behind a FakeTransport: answers every command the host
// sends, remembers each programmed row's checksum, and has knobs for faults.
struct FakeDeviceConfig {
  uint32_t siliconId = 0x0A1B2C3D;
  uint8_t siliconRev = 4;
  uint32_t blVersion = 0x010214;
  uint16_t firstRow = 0;
  uint16_t lastRow = 0x1F;
  uint8_t firstAppStatus = 0;  // status byte of the first Get Application Status
  uint8_t laterAppStatus = 0;  // and of every later one
  uint8_t appValid = 0;
  uint8_t appActive = 0;
  uint8_t applicationChecksumValid = 1;
  uint8_t failingCommand = 0;  // this command code is answered with failingStatus
  uint8_t failingStatus = 0;
};

class FakeDevice {
 public:
  explicit FakeDevice(FakeDeviceConfig config) : config_(std::move(config)) {}
  Bytes Answer(const Bytes &command);

 private:
  FakeDeviceConfig config_;
  Bytes pending_;  // Send Data bytes waiting for their Program Row
  std::map<std::pair<uint8_t, uint16_t>, uint8_t> rowChecksums_;
  int appStatusQueries_ = 0;
};

}  // namespace tarnwick::test
