#include <tarnwick/support/traffic_stream.h>

namespace tarnwick::support {

void TrafficStream::AddTraffic(TrafficRecord record) {
  out_ << TrafficLine(record, number_++) << std::endl;
}

}  // namespace tarnwick::support
