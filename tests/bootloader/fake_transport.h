#pragma once

#include <tarnwick/cybtldr.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

namespace tarnwick::test {

using Bytes = std::vector<uint8_t>;

// A response packet with the given status and data, framed as the device
// frames it.
Bytes Response(uint8_t status, const Bytes &data = {});

// A transport whose callbacks record every packet and replay queued responses
// (or, when the queue is empty, ask `device`). The callbacks carry no context,
// so one fake is installed at a time.
class FakeTransport {
 public:
  FakeTransport();
  ~FakeTransport();
  FakeTransport(const FakeTransport &) = delete;
  FakeTransport &operator=(const FakeTransport &) = delete;

  const BootloaderTransport *record() const { return &record_; }
  BootloaderTransport &mutableRecord() { return record_; }

  // Writes whose command code is `code`.
  std::vector<Bytes> WritesOf(uint8_t code) const;
  bool Sent(uint8_t code) const { return !WritesOf(code).empty(); }

  std::vector<Bytes> writes;
  std::deque<Bytes> responses;
  std::function<Bytes(const Bytes &command)> device;
  int32_t openResult = 0;
  int32_t closeResult = 0;
  std::map<uint8_t, int32_t> writeFailureFor;  // command code -> callback result
  std::map<uint8_t, int32_t> readFailureFor;
  int opens = 0;
  int closes = 0;
  int reads = 0;

 private:
  static int32_t Open();
  static int32_t Close();
  static int32_t Read(uint8_t *buffer, int32_t count);
  static int32_t Write(const uint8_t *buffer, int32_t count);

  BootloaderTransport record_;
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
