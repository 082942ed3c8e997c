#pragma once
// UserInterface for the GTK window. Workers never touch a widget: their calls
// are queued to the GTK main loop with g_idle_add, and the prompt thread waits
// on a condition variable for the user's answer.

#include <gtk/gtk.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <tarnwick/gtk/trace.h>
#include <tarnwick/updater/user_interface.h>

namespace tarnwick::gtk {

class GtkUserInterface final : public UserInterface {
 public:
  explicit GtkUserInterface(const Trace &trace) : trace_(trace) {}

  // On the GTK thread: the dialog's parent, and what refreshes its status line
  // and progress bar. Detach before the widgets go; later invalidations are dropped.
  void Attach(GtkWindow *window, std::function<void()> repaint);
  void Detach();

  void Invalidate() override;
  bool AskUpdate(const UpdateOffer &offer) override;
  void DismissQuestion() override;

 private:
  static gboolean OnInvalidate(gpointer self);
  static gboolean OnShowQuestion(gpointer self);
  static void OnResponse(GtkDialog *dialog, gint response, gpointer self);
  static void OnDialogDestroyed(GtkWidget *dialog, gpointer self);
  void ShowQuestion();
  void Answer(bool ok, const char *how);

  const Trace &trace_;
  // Touched on the GTK thread only.
  GtkWindow *window_ = nullptr;
  std::function<void()> repaint_;
  GtkWidget *dialog_ = nullptr;

  std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<bool> answer_;  // set by the GTK thread, taken by the prompt thread
  std::string offerLine_;       // of the question to show
  bool asking_ = false;
  bool dismissed_ = false;  // the stop sequence has begun: no more questions
};

}  // namespace tarnwick::gtk
