#pragma once
// What the core needs from a front end (GTK, Win32, console). Both calls come
// from worker threads; a front end marshals them to its own UI thread.

namespace tarnwick {

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // The status line may have changed: repaint soon (calls Controller::Paint).
  virtual void Invalidate() = 0;

  // Put the update question ("Device update available\nClick OK to start
  // updating", caption "Update Available", OK/Cancel, Cancel the default) and
  // block until it is answered. True for OK.
  virtual bool AskUpdate() = 0;

  // The stop sequence calls this (on the UI thread) before it joins the prompt
  // thread: a front end whose question lives on the UI thread must answer it
  // Cancel here, or the join would wait for ever.
  virtual void DismissQuestion() {}
};

}  // namespace tarnwick
