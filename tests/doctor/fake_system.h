// A made-up Linux system under a temporary folder, for the doctor to examine:
// sysfs devices, device nodes with access lists, udev rules, logind sessions
// and processes.
#ifndef TARNWICK_TESTS_DOCTOR_FAKE_SYSTEM_H
#define TARNWICK_TESTS_DOCTOR_FAKE_SYSTEM_H

#include <sys/xattr.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_file.h"

namespace tarnwick::testing {

class FakeSystem {
 public:
  const std::filesystem::path &root() const { return folder_.path(); }

  void Write(const std::string &path, const std::string &text) {
    const std::filesystem::path file = root() / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // A device at port (e.g. "1-2") with its hidraw node when it is a bootloader.
  void AddUsbDevice(const std::string &port, const std::string &productId, int devnum,
                    const std::string &hidraw = "") {
    const std::string dir = "sys/bus/usb/devices/" + port + "/";
    Write(dir + "idVendor", "7c2e\n");
    Write(dir + "idProduct", productId + "\n");
    Write(dir + "busnum", "1\n");
    Write(dir + "devnum", std::to_string(devnum) + "\n");
    Write(dir + "bConfigurationValue", "1\n");
    Write(dir + "authorized", "1\n");
    if (!hidraw.empty()) {
      std::filesystem::create_directories(
          root() / (dir + port + ":1.0/0003:7C2E:" + productId + ".0001/hidraw/" + hidraw));
    }
  }

  void AddRule(const std::string &path) {
    Write(path, "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"7c2e\", TAG+=\"uaccess\"\n");
  }

  void AddSession(const std::string &id, uint32_t uid, const std::string &seat, bool remote) {
    Write("run/systemd/sessions/" + id, "UID=" + std::to_string(uid) + "\nSEAT=" + seat +
                                            "\nACTIVE=1\nREMOTE=" + (remote ? "1" : "0") + "\n");
  }

  // A node with these permission bits and, for each uid given, an access list entry rw.
  // Returns false where the file system keeps no access lists.
  bool AddNode(const std::string &path, std::filesystem::perms perms,
               const std::vector<uint32_t> &aclUsers = {}) {
    Write(path, "");
    std::filesystem::permissions(root() / path, perms);
    if (aclUsers.empty()) return true;
    std::string acl;
    const auto put = [&acl](uint16_t tag, uint16_t permissions, uint32_t id) {
      for (uint32_t v : {uint32_t{tag}, uint32_t{permissions}}) {
        acl += static_cast<char>(v & 0xFF);
        acl += static_cast<char>(v >> 8);
      }
      for (int i = 0; i < 4; ++i) acl += static_cast<char>((id >> (8 * i)) & 0xFF);
    };
    acl = std::string("\x02\x00\x00\x00", 4);
    put(0x01, 6, 0xFFFFFFFF);
    for (uint32_t uid : aclUsers) put(0x02, 6, uid);
    put(0x04, 0, 0xFFFFFFFF);
    put(0x10, 6, 0xFFFFFFFF);
    put(0x20, 0, 0xFFFFFFFF);
    return setxattr((root() / path).c_str(), "system.posix_acl_access", acl.data(), acl.size(),
                    0) == 0;
  }

  void AddProcess(int pid, const std::string &name, const std::string &openNode) {
    const std::string dir = "proc/" + std::to_string(pid);
    Write(dir + "/comm", name + "\n");
    std::filesystem::create_directories(root() / dir / "fd");
    std::filesystem::create_symlink(openNode, root() / dir / "fd" / "7");
  }

 private:
  TempFolder folder_{"tarnwick-doctor"};
};

}  // namespace tarnwick::testing

#endif  // TARNWICK_TESTS_DOCTOR_FAKE_SYSTEM_H
