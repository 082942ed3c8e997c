// The strict image check over arbitrary bytes, and what it promises: an image
// that passes runs to its end. Each image that passes is programmed, from the
// same bytes, into a device that accepts every row; the run must succeed with
// every row reported, so no file fault can surface after the device was
// touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tarnwick/cybtldr.h"

namespace {

// A bootloader that says yes to everything the host may ask while the image
// is programmed, and answers Verify Row with the checksum of the row written.
struct AcceptingDevice {
  uint32_t siliconId = 0;
  uint8_t siliconRev = 0;
  uint8_t pending[16] = {};  // the response to the last command
  uint32_t pendingSize = 0;
  uint32_t dataSum = 0;     // of the row being sent
  uint8_t rowChecksum = 0;  // of the last row programmed
};

int32_t Answer(AcceptingDevice &device, const uint8_t *data, uint8_t length) {
  device.pending[0] = 0x01;
  device.pending[1] = 0;
  device.pending[2] = length;
  device.pending[3] = 0;
  if (length != 0) std::memcpy(device.pending + 4, data, length);
  device.pending[4 + length] = 0;
  device.pending[5 + length] = 0;
  device.pending[6 + length] = 0x17;
  device.pendingSize = 7u + length;
  return 0;
}

int32_t Write(void *context, const uint8_t *packet, int32_t count) {
  auto &device = *static_cast<AcceptingDevice *>(context);
  if (count < 7) std::abort();  // the host never builds a shorter packet
  const uint32_t length = packet[2] | packet[3] << 8;
  switch (packet[1]) {
    case 0x38: {  // Enter Bootloader
      const uint32_t id = device.siliconId;
      const uint8_t answer[8] = {static_cast<uint8_t>(id),
                                 static_cast<uint8_t>(id >> 8),
                                 static_cast<uint8_t>(id >> 16),
                                 static_cast<uint8_t>(id >> 24),
                                 device.siliconRev,
                                 0x14,
                                 0x02,
                                 0x01};
      return Answer(device, answer, 8);
    }
    case 0x32: {  // Get Flash Size: every row
      const uint8_t answer[4] = {0, 0, 0xFF, 0xFF};
      return Answer(device, answer, 4);
    }
    case 0x37:  // Send Data
      for (uint32_t i = 0; i < length; ++i) device.dataSum += packet[4 + i];
      return Answer(device, nullptr, 0);
    case 0x39:  // Program Row: array, row, then data
      for (uint32_t i = 3; i < length; ++i) device.dataSum += packet[4 + i];
      device.rowChecksum = static_cast<uint8_t>(0x100 - (device.dataSum & 0xFF));
      device.dataSum = 0;
      return Answer(device, nullptr, 0);
    case 0x3A: {  // Verify Row
      const uint8_t answer[1] = {device.rowChecksum};
      return Answer(device, answer, 1);
    }
    case 0x31: {  // Verify Checksum: valid
      const uint8_t answer[1] = {1};
      return Answer(device, answer, 1);
    }
    default:
      return Answer(device, nullptr, 0);
  }
}

int32_t Read(void *context, uint8_t *buffer, int32_t count) {
  auto &device = *static_cast<AcceptingDevice *>(context);
  if (static_cast<uint32_t>(count) != device.pendingSize) std::abort();
  std::memcpy(buffer, device.pending, device.pendingSize);
  return 0;
}

void CountRow(void *context, uint8_t, uint16_t) { ++*static_cast<uint32_t *>(context); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const uint8_t kNothing = 0;
  const CyBtldr_Firmware firmware{sizeof(CyBtldr_Firmware), 0, nullptr,
                                  size != 0 ? data : &kNothing, size};
  CyBtldr_ImageInfo info{};
  info.structSize = sizeof info;
  CyBtldr_Failure failure{};
  failure.structSize = sizeof failure;
  const BootloadResult checked = CyBtldr_CheckImage(&firmware, &info, nullptr, nullptr, &failure);
  if (checked != failure.result) std::abort();
  if (checked != Success) {
    if (failure.where != CyBtldr_WhereFile || failure.problem == CyBtldr_ImageFine) std::abort();
    return 0;
  }
  if (info.headerRead == 0 || info.rowCount == 0) std::abort();

  AcceptingDevice device;
  device.siliconId = info.siliconId;
  device.siliconRev = info.siliconRev;
  const CyBtldr_Transport transport{sizeof transport, &device, nullptr, nullptr, Read, Write, 64};
  uint32_t rows = 0;
  const BootloadResult run =
      CyBtldr_RunAction(nullptr, CyBtldr_ActionProgram, &firmware, CYBTLDR_APPLICATION_NONE,
                        &transport, CountRow, &rows, &failure);
  if (run != Success || rows != info.rowCount) std::abort();
  return 0;
}
