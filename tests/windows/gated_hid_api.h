#pragma once
// A device whose bootloader stops taking packets after a number of them until
// the test lets it go on: a flash held at a known point, without timing.

#include <climits>
#include <condition_variable>
#include <mutex>

#include <tarnwick/transport/forwarding_hid_api.h>

namespace tarnwick::windows {

class GatedHidApi final : public ForwardingHidApi {
 public:
  using ForwardingHidApi::ForwardingHidApi;

  // Counted from the first write; also lets a held write go on up to there.
  void HoldAfter(int writes) {
    std::lock_guard lock(mutex_);
    allowed_ = writes;
    held_ = false;
    changed_.notify_all();
  }
  // True once a write waits at the gate; false after 30 s (a hang).
  bool WaitUntilHeld() const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_; });
  }
  void Release() { HoldAfter(INT_MAX); }

  int Write(hid_device *device, const unsigned char *data, size_t length) const override {
    {
      std::unique_lock lock(mutex_);
      if (++written_ > allowed_) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return written_ <= allowed_; });
      }
    }
    return ForwardingHidApi::Write(device, data, length);
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable int written_ = 0;
  mutable bool held_ = false;
  int allowed_ = INT_MAX;
};

}  // namespace tarnwick::windows
