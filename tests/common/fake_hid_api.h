#pragma once
// A scripted hidapi: lists the given paths, records what is written and
// opened, and delivers a set report on every read.

#include <tarnwick/transport/hid_api.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::test {

class FakeHidApi final : public HidApi {
 public:
  std::vector<std::string> paths;  // devices listed by Enumerate
  unsigned short vendorId = 0;     // of each device listed
  unsigned short productId = 0;
  bool openFails = false;
  int readResult = 0;                 // bytes delivered, 0 (timeout) or negative
  std::vector<unsigned char> report;  // what a read delivers
  int writeResult = 0;                // negative: fails; else the count is returned
  mutable std::vector<unsigned char> written;
  mutable size_t readAskedFor = 0;
  mutable int readTimeout = -2;  // of the last read
  mutable int readWaited = 0;    // all reads' times together
  std::function<void()> onRead;  // runs as each read begins
  mutable std::string openedPath;
  mutable int closed = 0;
  mutable int listsFreed = 0;

  // The handle OpenPath gives out.
  hid_device *device() const {
    return reinterpret_cast<hid_device *>(const_cast<FakeHidApi *>(this));
  }

  hid_device_info *Enumerate(unsigned short, unsigned short) const override {
    hid_device_info *head = nullptr;
    for (auto p = paths.rbegin(); p != paths.rend(); ++p) {
      auto *info = new hid_device_info{};
      info->path = const_cast<char *>(p->c_str());
      info->vendor_id = vendorId;
      info->product_id = productId;
      info->next = head;
      head = info;
    }
    return head;
  }
  void FreeEnumeration(hid_device_info *list) const override {
    ++listsFreed;
    while (list != nullptr) delete std::exchange(list, list->next);
  }
  hid_device *OpenPath(const char *path) const override {
    openedPath = path;
    return openFails ? nullptr : device();
  }
  int ReadTimeout(hid_device *, unsigned char *data, size_t length,
                  int milliseconds) const override {
    if (onRead) onRead();
    readAskedFor = length;
    readTimeout = milliseconds;
    readWaited += milliseconds;
    if (!report.empty()) std::memcpy(data, report.data(), std::min(length, report.size()));
    return readResult;
  }
  int Write(hid_device *, const unsigned char *data, size_t length) const override {
    written.assign(data, data + length);
    return writeResult < 0 ? writeResult : static_cast<int>(length);
  }
  const wchar_t *Error(hid_device *) const override { return L"pipe broke"; }
  void Close(hid_device *) const override { ++closed; }
};

}  // namespace tarnwick::test
