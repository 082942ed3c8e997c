/*
 * Puts a simulated device and a matching image behind plain C functions. glue_transport hands out
 * the GlueDevice's address as its context, and Read and Write cast it back to reach that device's
 * own transport, so runs on different devices share no transport. The image text and the rows
 * compared afterwards both come from ImageOptions.
 */
#include "sim_glue.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <tarnwick/sim/sim_transport.h>
#include <tarnwick/sim/simulated_device.h>
#include <tarnwick/tools/cyacd_writer.h>

struct GlueDevice {
  // The transport is built on the device, so the device has to stay declared first: members are
  // initialised in declaration order.
  explicit GlueDevice(const tarnwick::sim::DeviceConfig &config)
      : device(config), transport(device) {}
  tarnwick::sim::SimulatedDevice device;
  tarnwick::sim::SimTransport transport;
};

namespace {

using namespace tarnwick;

tools::CyacdOptions ImageOptions(uint32_t rows) {
  tools::CyacdOptions options;
  options.arrays = {tools::FlashArray{0, 0, rows}};
  options.rowSize = 128;
  options.appVersion = 0x0303;
  return options;
}

int32_t Read(void *context, uint8_t *buffer, int32_t count) {
  return static_cast<GlueDevice *>(context)->transport.Read({buffer, static_cast<size_t>(count)});
}

int32_t Write(void *context, const uint8_t *buffer, int32_t count) {
  return static_cast<GlueDevice *>(context)->transport.Write({buffer, static_cast<size_t>(count)});
}

}  // namespace

extern "C" {

const uint8_t *glue_image(uint32_t rows, size_t *size) {
  static std::mutex mutex;
  static std::map<uint32_t, std::string> images;
  // Two threads may ask for the image at once. The lock covers lookup and generation, and a
  // std::map never moves its strings, so pointers returned earlier outlast later insertions.
  std::lock_guard lock(mutex);
  std::string &text = images[rows];
  if (text.empty()) text = tools::CyacdText(ImageOptions(rows));
  *size = text.size();
  return reinterpret_cast<const uint8_t *>(text.data());
}

GlueDevice *glue_device_new(uint32_t rows) {
  sim::DeviceConfig config;
  config.startInBootloader = true;
  config.absentEnumerations = 0;
  // The image options take the row count, this array the last row number: 24 rows end at row 23.
  config.arrays = {sim::FlashArray{0, 0, static_cast<uint16_t>(rows - 1), 128}};
  return new GlueDevice(config);
}

void glue_device_free(GlueDevice *device) { delete device; }

CyBtldr_Transport glue_transport(GlueDevice *device) {
  return {sizeof(CyBtldr_Transport), device, nullptr, nullptr, Read, Write, 64};
}

uint64_t glue_packets(const GlueDevice *device) { return device->device.PacketsReceived(); }

int glue_flash_equals_image(const GlueDevice *device, uint32_t rows) {
  for (const tools::ImageRow &row : tools::CyacdRows(ImageOptions(rows))) {
    if (device->device.Row(row.arrayId, row.rowNum) != row.data) return 0;
  }
  return 1;
}

}  // extern "C"
