/*
 * Carries calls from worker threads to the GTK main loop and an answer back. Invalidate queues a
 * repaint and returns; AskUpdate queues the question and blocks its caller until Answer or
 * DismissQuestion wakes it, so it must not be called on the GTK thread. mutex_ guards the
 * question's state, while the dialog pointer and the repaint callback belong to the GTK thread and
 * take no lock.
 */
#include <tarnwick/gtk/gtk_user_interface.h>

#include <utility>

#include <tarnwick/updater/texts.h>

namespace tarnwick::gtk {
namespace {

// GTK 3 message dialogs no longer show their type's icon; the question should.
void AddWarningIcon(GtkMessageDialog *dialog) {
  // The icon goes in front of the message area, in the row that holds it; a parent that is no box
  // leaves the dialog without an icon.
  GtkWidget *row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(dialog));
  if (!GTK_IS_BOX(row)) return;
  GtkWidget *icon = gtk_image_new_from_icon_name("dialog-warning", GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(row), icon, 0);
  gtk_widget_show(icon);
}

}  // namespace

void GtkUserInterface::Attach(GtkWindow *window, std::function<void()> repaint) {
  window_ = window;
  repaint_ = std::move(repaint);
}

void GtkUserInterface::Detach() {
  window_ = nullptr;
  repaint_ = nullptr;
}

// g_idle_add may be called from any thread. The queued call holds a bare pointer, so this object
// must outlive the main loop's run.
void GtkUserInterface::Invalidate() { g_idle_add(&GtkUserInterface::OnInvalidate, this); }

gboolean GtkUserInterface::OnInvalidate(gpointer self) {
  auto *ui = static_cast<GtkUserInterface *>(self);
  if (ui->repaint_) ui->repaint_();
  return G_SOURCE_REMOVE;
}

bool GtkUserInterface::AskUpdate(const UpdateOffer &offer) {
  std::unique_lock lock(mutex_);
  if (dismissed_) return false;
  offerLine_ = offer.Line();
  answer_.reset();
  asking_ = true;
  g_idle_add(&GtkUserInterface::OnShowQuestion, this);
  // The wait releases mutex_, so the GTK thread can take it to show the question and store the
  // answer. If an OK and a dismissal both arrive before this thread wakes, the OK is returned, and
  // the prompt checks for a stop itself.
  answered_.wait(lock, [this] { return answer_.has_value() || dismissed_; });
  const bool ok = answer_.value_or(false);
  answer_.reset();
  asking_ = false;
  return ok;
}

gboolean GtkUserInterface::OnShowQuestion(gpointer self) {
  static_cast<GtkUserInterface *>(self)->ShowQuestion();
  return G_SOURCE_REMOVE;
}

void GtkUserInterface::ShowQuestion() {
  std::string offerLine;
  {
    std::lock_guard lock(mutex_);
    // The stop sequence may have come first and already sent the prompt home.
    if (!asking_ || dismissed_ || answer_.has_value() || dialog_ != nullptr) return;
    // Copied so that the lock is free before the GTK calls below, whose handlers may reach Answer,
    // which takes it again.
    offerLine = offerLine_;
  }
  GtkWidget *dialog = gtk_message_dialog_new(window_, GtkDialogFlags{}, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_NONE, "%s", texts::kUpdateQuestion);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", offerLine.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK,
                         nullptr);
  gtk_window_set_title(GTK_WINDOW(dialog), texts::kUpdateCaption);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  AddWarningIcon(GTK_MESSAGE_DIALOG(dialog));
  g_signal_connect(dialog, "response", G_CALLBACK(&GtkUserInterface::OnResponse), this);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&GtkUserInterface::OnDialogDestroyed), this);
  dialog_ = dialog;
  gtk_widget_show(dialog);
  // OK is the default, which Enter answers; Alt+O and Alt+C choose either.
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));
  TraceQuestion(trace_, GTK_MESSAGE_DIALOG(dialog));
}

void GtkUserInterface::OnResponse(GtkDialog *dialog, gint response, gpointer self) {
  auto *ui = static_cast<GtkUserInterface *>(self);
  const bool ok = response == GTK_RESPONSE_OK;
  // Cleared before the destroy, or OnDialogDestroyed would match it and store false ahead of the
  // user's OK.
  ui->dialog_ = nullptr;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  ui->Answer(ok, ok ? "OK" : "Cancel");
}

void GtkUserInterface::OnDialogDestroyed(GtkWidget *dialog, gpointer self) {
  auto *ui = static_cast<GtkUserInterface *>(self);
  // Destroyed without an answer (e.g. with its parent): the user did not say OK.
  if (ui->dialog_ == dialog) {
    ui->dialog_ = nullptr;
    ui->Answer(false, "Cancel");
  }
}

void GtkUserInterface::Answer(bool ok, const char *how) {
  trace_.Line("answer", how);
  {
    std::lock_guard lock(mutex_);
    if (!asking_ || answer_.has_value()) return;
    answer_ = ok;
  }
  answered_.notify_all();
}

void GtkUserInterface::DismissQuestion() {
  {
    std::lock_guard lock(mutex_);
    dismissed_ = true;
  }
  answered_.notify_all();
  if (dialog_ != nullptr) {
    GtkWidget *dialog = dialog_;
    // Cleared first here too, so the destroy handler traces no Cancel besides the dismissal.
    dialog_ = nullptr;
    gtk_widget_destroy(dialog);
    trace_.Line("answer", "dismissed");
  }
}

}  // namespace tarnwick::gtk
