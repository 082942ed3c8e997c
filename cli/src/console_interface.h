#pragma once
// The console's UserInterface. The console's main thread plays the UI thread:
// it paints on Invalidate and asks the update question on the terminal, so the
// stop sequence (also on the main thread) can answer a pending question Cancel.

#include <condition_variable>
#include <mutex>

#include <tarnwick/updater/user_interface.h>

namespace tarnwick::console {

enum class Event { Repaint, Question, Interrupt, WaitLimit };

class ConsoleInterface final : public UserInterface {
 public:
  void Invalidate() override;
  bool AskUpdate(const UpdateOffer &offer) override;
  void DismissQuestion() override;

  // Main thread: waits until a repaint is due or a question waits for its answer.
  Event WaitForEvent();
  void Answer(bool ok);
  // The pending question's offer.
  UpdateOffer offer();
  // Any thread: the next WaitForEvent, and every one after it, returns Interrupt.
  void Interrupt();
  // Any thread: the next WaitForEvent returns WaitLimit (--wait's time has passed).
  void WaitLimitPassed();

 private:
  enum class Question { None, Pending, Answered };

  std::mutex mutex_;
  std::condition_variable changed_;
  bool repaintDue_ = true;  // the first paint starts the poll thread
  Question question_ = Question::None;
  bool answer_ = false;
  UpdateOffer offer_;
  bool dismissed_ = false;  // the stop sequence has begun: no more questions
  bool interrupted_ = false;
  bool waitLimit_ = false;
};

}  // namespace tarnwick::console
