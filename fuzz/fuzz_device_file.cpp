// The simulated device's file (--simulate-device) over arbitrary text: it is
// taken or refused with a std::runtime_error, never anything else, and what is
// taken is written back as the program saves it and read again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include <tarnwick/sim/simulated_device_file.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  tarnwick::sim::DeviceSnapshot snapshot;
  try {
    snapshot = tarnwick::sim::ParseDeviceFile(text, "fuzz.json");
  } catch (const std::runtime_error &) {
    return 0;
  }
  const std::string saved = tarnwick::sim::DeviceFileText(snapshot);
  if (tarnwick::sim::ParseDeviceFile(saved, "again.json") != snapshot) std::abort();
  return 0;
}
