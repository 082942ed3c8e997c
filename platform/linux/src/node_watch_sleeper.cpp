#include "tarnwick/platform/node_watch_sleeper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tarnwick {

NodeWatchSleeper::NodeWatchSleeper(std::vector<std::unique_ptr<ChangeSource>> sources)
    : sources_(std::move(sources)), stop_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  // The first reading sets the watches, after which the descriptors tell of changes.
  for (const auto &source : sources_) last_.push_back(source->Fingerprint());
  bool signalled = stop_ >= 0;
  for (const auto &source : sources_) signalled = signalled && source->ChangeDescriptor() >= 0;
  if (!signalled) return;
  hearing_ = true;
  listener_ = std::thread([this] { Listen(); });
}

NodeWatchSleeper::~NodeWatchSleeper() {
  if (listener_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = write(stop_, &one, sizeof one);
    listener_.join();
  }
  if (stop_ >= 0) close(stop_);
}

void NodeWatchSleeper::Listen() {
  std::vector<pollfd> fds;
  for (const auto &source : sources_) fds.push_back({source->ChangeDescriptor(), POLLIN, 0});
  fds.push_back({stop_, POLLIN, 0});
  for (;;) {
    const int ready = poll(fds.data(), fds.size(), -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Deafen();
    if (fds.back().revents != 0) return;
    for (size_t i = 0; i < sources_.size(); ++i) {
      if (fds[i].revents == 0) continue;
      if ((fds[i].revents & POLLIN) == 0) return Deafen();  // an error, that would stay
      // Reading the fingerprint drains the descriptor; events under the
      // folder that leave the listing as it was (other nodes) end no wait.
      std::string now = sources_[i]->Fingerprint();
      if (sources_[i]->ChangeDescriptor() < 0) return Deafen();
      if (now == last_[i]) continue;
      last_[i] = std::move(now);
      Heard();
    }
  }
}

void NodeWatchSleeper::Deafen() {
  hearing_ = false;
  Heard();
}

}  // namespace tarnwick
