#pragma once
// --replay FILE: a device that answers from a recording. Each report the host
// writes must equal the recorded one; the first that differs fails its write,
// and Error() (so the link's failure line) names it.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <tarnwick/flash/traffic_log.h>
#include <tarnwick/transport/hid_api.h>

namespace tarnwick::flash {

class ReplayHidApi final : public HidApi {
 public:
  explicit ReplayHidApi(std::vector<TrafficRecord> records);

  // The recorded device, when the recording opened one.
  hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId) const override;
  void FreeEnumeration(hid_device_info *devices) const override;
  hid_device *OpenPath(const char *path) const override;
  // A read where the recording has none times out, as it did when recorded.
  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override;
  int Write(hid_device *device, const unsigned char *data, size_t length) const override;
  const wchar_t *Error(hid_device *device) const override;
  void Close(hid_device *device) const override;

  // "packet N differs from the recording at byte B: expected <hex>, got <hex>",
  // N being the recording's "n"; empty while the host has written what was recorded.
  std::string firstDifference() const;
  // How the recorded run's wait for the device's application ended; none: it did not wait.
  std::optional<TrafficRecord> recordedWait() const;

 private:
  const TrafficRecord *Next(const char *dir) const;
  uint64_t NextNumber() const;

  std::vector<TrafficRecord> records_;
  const TrafficRecord *opened_ = nullptr;
  mutable std::mutex mutex_;
  mutable size_t next_ = 0;
  std::optional<TrafficRecord> wait_;
  mutable std::string difference_;
  mutable std::wstring error_;
};

}  // namespace tarnwick::flash
