#pragma once
// Where the details behind what the user sees go: the HID link's read and
// write failures, the reason of a failed update. Standard error, unless the
// program sets a sink (the Windows window writes them to its log file).

#include <functional>
#include <string_view>

namespace tarnwick {

// line comes without its line break. An empty sink is standard error again.
using DetailSink = std::function<void(std::string_view line)>;

// Set before the workers start and reset after they end; the sink is called
// from whichever thread writes a detail, one line at a time.
void SetDetailSink(DetailSink sink);

void WriteDetail(std::string_view line);

}  // namespace tarnwick
