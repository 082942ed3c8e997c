#pragma once
// hidapi whose enumeration is skipped while it would find nothing again
// (SearchGate): a poll pass whose hidraw nodes did not change costs a listing
// of them in place of a walk over every HID device.

#include <memory>

#include <tarnwick/transport/forwarding_hid_api.h>

#include "change_source.h"
#include "search_gate.h"

namespace tarnwick {

class GatedHidApi final : public ForwardingHidApi {
 public:
  GatedHidApi(const HidApi &inner, std::unique_ptr<ChangeSource> nodes)
      : ForwardingHidApi(inner), nodes_(std::move(nodes)), gate_(*nodes_) {}

  hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId) const override;

  // What the enumeration reads before enumerating: waits for devices watch it too.
  const ChangeSource &changes() const { return *nodes_; }

 private:
  std::unique_ptr<ChangeSource> nodes_;
  mutable SearchGate gate_;
};

}  // namespace tarnwick
