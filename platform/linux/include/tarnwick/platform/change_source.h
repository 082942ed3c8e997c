#pragma once
// What a device search depends on, far cheaper to read than the search itself.

#include <string>

namespace tarnwick {

class ChangeSource {
 public:
  virtual ~ChangeSource() = default;
  // Two equal fingerprints mean that no device came or went in between.
  virtual std::string Fingerprint() const = 0;
  // A descriptor that becomes readable when something changes after the last
  // Fingerprint; -1 when changes are not signalled, and the caller must poll.
  virtual int ChangeDescriptor() const { return -1; }
};

}  // namespace tarnwick
