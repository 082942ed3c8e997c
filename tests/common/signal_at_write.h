#pragma once
// Raises a signal as the host writes its Nth report, to any device, as the
// signal watcher would: mid-flash, from inside the run.

#include <atomic>

#include <tarnwick/frontend/interruption.h>
#include <tarnwick/transport/forwarding_hid_api.h>

namespace tarnwick::testing_support {

class SignalAtWrite final : public ForwardingHidApi {
 public:
  SignalAtWrite(const HidApi &inner, frontend::Interruption &interruption, int signalNumber,
                int atWrite)
      : ForwardingHidApi(inner),
        interruption_(interruption),
        signal_(signalNumber),
        atWrite_(atWrite) {}

  int Write(hid_device *device, const unsigned char *data, size_t length) const override {
    if (++writes_ == atWrite_) interruption_.Raise(signal_);
    return ForwardingHidApi::Write(device, data, length);
  }

 private:
  frontend::Interruption &interruption_;
  int signal_;
  int atWrite_;
  mutable std::atomic<int> writes_{0};  // devices run side by side write from several threads
};

}  // namespace tarnwick::testing_support
