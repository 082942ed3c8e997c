#pragma once
// The window test's view into the program (--trace): one line on standard
// output per change of what the user sees, flushed at once.

#include <string_view>

namespace tarnwick::gtk {

class Trace {
 public:
  explicit Trace(bool enabled) : enabled_(enabled) {}
  void Line(std::string_view what, std::string_view detail) const;

 private:
  bool enabled_;
};

}  // namespace tarnwick::gtk
