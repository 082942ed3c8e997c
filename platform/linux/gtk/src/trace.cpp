#include "trace.h"

#include <cstdio>
#include <string>

namespace tarnwick::gtk {

void Trace::Line(std::string_view what, std::string_view detail) const {
  if (!enabled_) return;
  // One record per line: a line break in the text is written as \n.
  std::string text;
  for (char c : detail) {
    if (c == '\n') {
      text += "\\n";
    } else {
      text += c;
    }
  }
  std::printf("%.*s: %s\n", static_cast<int>(what.size()), what.data(), text.c_str());
  std::fflush(stdout);
}

}  // namespace tarnwick::gtk
