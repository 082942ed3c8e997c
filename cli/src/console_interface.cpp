#include "console_interface.h"

#include <utility>

namespace tarnwick::console {

void ConsoleInterface::Invalidate() {
  std::lock_guard lock(mutex_);
  repaintDue_ = true;
  changed_.notify_all();
}

bool ConsoleInterface::AskUpdate(const UpdateOffer &offer) {
  std::unique_lock lock(mutex_);
  // A prompt thread that only gets here after the stop sequence dismissed the
  // question would otherwise wait for an answer that no one gives.
  if (dismissed_) return false;
  offer_ = offer;
  question_ = Question::Pending;
  changed_.notify_all();
  changed_.wait(lock, [this] { return question_ == Question::Answered; });
  question_ = Question::None;
  return answer_;
}

void ConsoleInterface::DismissQuestion() {
  std::lock_guard lock(mutex_);
  dismissed_ = true;
  if (question_ != Question::Pending) return;
  answer_ = false;
  question_ = Question::Answered;
  changed_.notify_all();
}

Event ConsoleInterface::WaitForEvent() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] {
    return interrupted_ || waitLimit_ || repaintDue_ || question_ == Question::Pending;
  });
  if (interrupted_) return Event::Interrupt;
  if (std::exchange(waitLimit_, false)) return Event::WaitLimit;
  if (question_ == Question::Pending) return Event::Question;
  repaintDue_ = false;
  return Event::Repaint;
}

void ConsoleInterface::Answer(bool ok) {
  std::lock_guard lock(mutex_);
  if (question_ != Question::Pending) return;
  answer_ = ok;
  question_ = Question::Answered;
  changed_.notify_all();
}

UpdateOffer ConsoleInterface::offer() {
  std::lock_guard lock(mutex_);
  return offer_;
}

void ConsoleInterface::Interrupt() {
  std::lock_guard lock(mutex_);
  interrupted_ = true;
  changed_.notify_all();
}

void ConsoleInterface::WaitLimitPassed() {
  std::lock_guard lock(mutex_);
  waitLimit_ = true;
  changed_.notify_all();
}

}  // namespace tarnwick::console
