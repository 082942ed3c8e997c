#pragma once
// A stand-in for hidapi over the devices of one SimulatedBus.
//
// Paths are "sim:<index on the bus>"; enumeration lists devices present in
// bootloader mode. ReadTimeout never waits: with no response pending it
// returns 0 at once, as a timeout. Write expects report ID 0 first.

#include <tarnwick/transport/hid_api.h>

#include "simulated_bus.h"

namespace tarnwick::sim {

class SimulatedHidApi : public HidApi {
 public:
  // The bus must outlive this object and every handle it opened.
  explicit SimulatedHidApi(SimulatedBus &bus) : bus_(bus) {}

  hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId) const override;
  void FreeEnumeration(hid_device_info *devices) const override;
  hid_device *OpenPath(const char *path) const override;
  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override;
  int Write(hid_device *device, const unsigned char *data, size_t length) const override;
  const wchar_t *Error(hid_device *device) const override;
  void Close(hid_device *device) const override;

 private:
  SimulatedBus &bus_;
};

}  // namespace tarnwick::sim
