// The system's hidapi behind the bootloader link's table: hidraw on Linux,
// the Windows backend (compiled into the program) on Windows.
#include <tarnwick/updater/hid_api.h>

namespace tarnwick {

const HidApi &SystemHidApi() {
  static const HidApi api{hid_enumerate, hid_free_enumeration, hid_open_path, hid_read_timeout,
                          hid_write,     hid_error,            hid_close};
  return api;
}

}  // namespace tarnwick
