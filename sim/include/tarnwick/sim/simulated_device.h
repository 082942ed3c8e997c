#pragma once
// A simulated Ostrel device in both of its modes: the application (USB device
// descriptor, vendor restart request) and the HID bootloader (the packet
// protocol, a flash of rows). Unit tests, benchmarks, --simulate and the
// usbredir front all drive this one model, through their own seams.
//
// Thread-safe: every member function takes the device's mutex, so an update
// job, a monitor and a test may use one device at the same time.
//
// A mode change (restart request, Exit Bootloader) makes the device absent for
// `absentEnumerations` calls of Enumerate(), then present in its new mode;
// fronts call Enumerate() once per search attempt. Time exists here only when
// asked for: `absentTime` keeps it off the bus for that long on the steady
// clock too, as a real device's restart and re-enumeration take.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <tarnwick/device/ostrel_usb.h>

namespace tarnwick::sim {

// Status bytes of this bootloader's error responses (0 is success). A response
// with a nonzero status carries no data.
inline constexpr uint8_t kStatusAppStatusUnsupported = 0x05;  // only ever injected
inline constexpr uint8_t kStatusBadFrame = 0x10;        // start byte, length field or end byte
inline constexpr uint8_t kStatusBadChecksum = 0x11;     // packet checksum under the device's type
inline constexpr uint8_t kStatusUnknownCommand = 0x12;  // command code outside 0x31..0x3B
inline constexpr uint8_t kStatusBadLength = 0x13;       // data length wrong for the command
inline constexpr uint8_t kStatusBadArray = 0x14;        // no flash array with that ID
inline constexpr uint8_t kStatusBadRow = 0x15;          // row outside the array
inline constexpr uint8_t kStatusRowTooLong = 0x16;      // row data longer than the array's rows
inline constexpr uint8_t kStatusBadApplication = 0x18;  // application number not present

inline constexpr uint8_t kErasedByte = 0x00;  // what an erased (or never written) flash byte reads
inline constexpr size_t kReportSize = 64;     // HID report payload, both directions

enum class ChecksumType { Sum, Crc16 };

enum class Mode { Absent, Application, Bootloader };

struct FlashArray {
  uint8_t id = 0;  // 0..3
  uint16_t firstRow = 0;
  uint16_t lastRow = 0;
  uint16_t rowSize = 128;  // 1..512 bytes
};

struct DeviceConfig {
  uint16_t appProductId = 0x0019;
  uint16_t bootloaderProductId = 0x001A;
  // bcdDevice of the application that is in flash when the device is made.
  uint16_t appVersion = 0x0302;
  uint32_t siliconId = 0x1E9602A8;
  uint8_t siliconRevision = 0x00;
  uint32_t bootloaderVersion = 0x010214;  // 3 bytes; bits 16..23 must be 1
  ChecksumType checksumType = ChecksumType::Sum;
  std::vector<FlashArray> arrays{FlashArray{}};  // array 0, rows 0..0 of 128 bytes
  // Applications that Get Application Status / Set Active Application know
  // (numbers 0..count-1); they share one flash and so one validity.
  uint8_t applicationCount = 1;
  uint8_t activeApplication = 0xFF;  // none
  bool startInBootloader = false;
  uint32_t absentEnumerations = 2;
  std::chrono::milliseconds absentTime{0};
};

struct TrafficEntry {
  enum class Direction { HostToDevice, DeviceToHost };
  Direction direction;
  // Host to device: the packet as framed by its length field (the whole
  // report when the frame is bad). Device to host: the response packet.
  std::vector<uint8_t> bytes;
};

enum class Garble { StartByte, EndByte, LengthField };

namespace detail {
struct DeviceState;
}

class SimulatedDevice {
 public:
  explicit SimulatedDevice(DeviceConfig config = {});
  ~SimulatedDevice();
  SimulatedDevice(const SimulatedDevice &) = delete;
  SimulatedDevice &operator=(const SimulatedDevice &) = delete;

  // Presence
  // One search attempt of a front: counts an absence down, then reports the
  // mode the device is present in.
  Mode Enumerate();
  // The same without counting (for opening what was just enumerated).
  Mode CurrentMode() const;
  // Bumped at every restart; a front's open handle from an older generation
  // belongs to a device that has gone.
  uint32_t Generation() const;
  // Product ID of the present mode (0 when absent).
  uint16_t ProductId() const;
  // Called at every restart, with the device's mutex held: it must not call back
  // into the device.
  void SetRestartObserver(std::function<void()> observer);
  // Absent until this many more Enumerate() calls: only searching brings it back.
  uint32_t AbsentEnumerationsLeft() const;
  // When a device that is off the bus for a time comes back; none when it is not.
  std::optional<std::chrono::steady_clock::time_point> BackAt() const;
  // Pulled out of its port: absent, whatever is searched, until PlugInNew.
  void Unplug();
  // Another device of the same config takes the port: as made, in the mode
  // the config starts in, with no fault armed and no traffic recorded.
  void PlugInNew();

  // Application mode
  // The 18-byte device descriptor into out; returns the bytes delivered (18,
  // fewer under ShortenNthDescriptorRead), -1 when not in application mode.
  int ReadDeviceDescriptor(std::span<uint8_t, 18> out);
  // A control request's 8 setup bytes; true when the device acted on it.
  // kRestartRequestBytes restarts it into its bootloader.
  bool ControlRequest(std::span<const uint8_t, 8> setup);
  // bcdDevice of the application the device would run (from flash).
  std::optional<uint16_t> ApplicationVersion() const;

  // Bootloader mode
  // One output report: a command packet, possibly followed by padding (the
  // packet's length field says where it ends). False when the write fails
  // (injected fault, or not in bootloader mode): nothing reaches the device.
  bool Write(std::span<const uint8_t> report);
  // Takes the pending response: copies it to the start of out, zero-fills the
  // rest of out, returns the response's length (which may exceed out.size()).
  // 0: no response pending (silent device, or nothing was asked); -1: the
  // read fails (injected fault, or not in bootloader mode).
  int Read(std::span<uint8_t> out);
  bool HasPendingResponse() const;

  // Flash
  // Row contents; empty when the array or row does not exist.
  std::vector<uint8_t> Row(uint8_t arrayId, uint16_t row) const;
  void SetRow(uint8_t arrayId, uint16_t row, std::span<const uint8_t> data);
  // True when the flash holds a runnable application: our descriptor and a
  // matching application checksum (tarnwick/device/application_checksum.h).
  bool ApplicationValid() const;
  // Writes the descriptor of an application of this version into array 0's
  // lowest row and seals the flash as it is with its checksum.
  void InstallApplication(uint16_t version);

  // Traffic record
  void SetRecording(bool on);  // on by default; off costs nothing per packet
  std::vector<TrafficEntry> Traffic() const;
  void ClearTraffic();
  // Packets received since the device was made (recorded or not).
  uint64_t PacketsReceived() const;

  // Fault knobs (n counts from the call: 1 = the next one)
  void FailNthWrite(uint32_t n);
  void FailNthRead(uint32_t n);
  // The Nth packet is answered with this status and not carried out.
  void AnswerStatusToNthPacket(uint32_t n, uint8_t status);
  // Every packet with this command code, until cleared; not carried out.
  void AnswerStatusToCommand(uint8_t command, uint8_t status);
  void GarbleNthResponse(uint32_t n, Garble how);
  // From the Nth packet on the device neither answers nor acts.
  void GoSilentAtNthPacket(uint32_t n);
  void ShortenNthDescriptorRead(uint32_t n, uint32_t length);
  void SetReportedSiliconId(uint32_t id);
  void SetReportedSiliconRevision(uint8_t revision);
  void SetReportedBootloaderVersion(uint32_t version);
  void ClearFaults();

 private:
  std::unique_ptr<detail::DeviceState> state_;
};

// The two packet checksums as this device computes them, over bytes 0..3+N.
uint16_t SumChecksum(std::span<const uint8_t> bytes);
uint16_t Crc16X25(std::span<const uint8_t> bytes);

}  // namespace tarnwick::sim
