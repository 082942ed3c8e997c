#pragma once
// What the core needs from a front end (GTK, Win32, console). Both calls come
// from worker threads; a front end marshals them to its own UI thread.

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick {

// What the update question is about.
struct UpdateOffer {
  std::string model;                   // "Lorvo"
  uint16_t version = 0;                // the device's bcdDevice
  std::optional<uint16_t> newVersion;  // the firmware file's, when it says

  // "Lorvo: firmware 7.7.0 → 7.7.1"; " (older)" follows an older file's version
  std::string Line() const;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // The status line may have changed: repaint soon (calls Controller::Paint).
  virtual void Invalidate() = 0;

  // Put the update question (offer.Line() over "Device update available\nClick
  // OK to start updating", caption "Update Available", OK/Cancel) and block
  // until it is answered. True for OK.
  virtual bool AskUpdate(const UpdateOffer &offer) = 0;

  // The stop sequence calls this (on the UI thread) before it joins the prompt
  // thread: a front end whose question lives on the UI thread must answer it
  // Cancel here, or the join would wait for ever.
  virtual void DismissQuestion() {}
};

}  // namespace tarnwick
