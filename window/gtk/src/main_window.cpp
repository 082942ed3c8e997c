#include <tarnwick/gtk/main_window.h>

#include <algorithm>
#include <utility>

#include <tarnwick/updater/texts.h>

namespace tarnwick::gtk {
namespace {

// Outer size: frame, title bar and menu bar included.
constexpr int kOuterWidth = 520;
constexpr int kOuterHeight = 100;
constexpr int kTextX = 5;
constexpr int kTextY = 5;

constexpr const char *kCloseQuestion = texts::kCloseDuringUpdate;

}  // namespace

MainWindow::MainWindow(Controller &controller, GtkUserInterface &ui, const Trace &trace,
                       SupportReportHooks report)
    : controller_(controller),
      ui_(ui),
      report_(std::move(report)),
      trace_(trace),
      statusTrace_(trace),
      progressTrace_(trace) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), texts::kWindowTitle);
  // GTK sizes the client area; without a window manager there is no frame, so
  // this is the outer size too. Under one, KeepOuterSize takes the frame off.
  gtk_window_set_default_size(GTK_WINDOW(window_), kOuterWidth, kOuterHeight);

  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), BuildMenuBar(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), BuildStatusLine(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), BuildProgressBar(), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
  gtk_window_add_accel_group(GTK_WINDOW(window_), accelerators_);

  g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::OnDelete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&MainWindow::OnDestroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&MainWindow::OnFrameMayHaveChanged),
                   this);
  g_signal_connect(window_, "map-event", G_CALLBACK(&MainWindow::OnFrameMayHaveChanged), this);
  ui_.Attach(GTK_WINDOW(window_), [this] { Repaint(); });
}

GtkWidget *MainWindow::BuildMenuBar() {
  accelerators_ = gtk_accel_group_new();
  GtkWidget *checkAgain = gtk_menu_item_new_with_mnemonic("_Check again");
  g_signal_connect(checkAgain, "activate", G_CALLBACK(&MainWindow::OnCheckAgain), this);
  GtkWidget *exit = gtk_menu_item_new_with_mnemonic("E_xit");
  g_signal_connect(exit, "activate", G_CALLBACK(&MainWindow::OnExit), this);
  gtk_widget_add_accelerator(exit, "activate", accelerators_, GDK_KEY_q, GDK_CONTROL_MASK,
                             GTK_ACCEL_VISIBLE);
  GtkWidget *fileMenu = gtk_menu_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(fileMenu), checkAgain);
  if (report_.save) {
    GtkWidget *save = gtk_menu_item_new_with_mnemonic("_Save support report\u2026");
    g_signal_connect(save, "activate", G_CALLBACK(&MainWindow::OnSaveReport), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(fileMenu), save);
  }
  gtk_menu_shell_append(GTK_MENU_SHELL(fileMenu), gtk_separator_menu_item_new());
  gtk_menu_shell_append(GTK_MENU_SHELL(fileMenu), exit);
  GtkWidget *file = gtk_menu_item_new_with_mnemonic("_File");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(file), fileMenu);
  GtkWidget *bar = gtk_menu_bar_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), file);
  return bar;
}

GtkWidget *MainWindow::BuildStatusLine() {
  status_ = gtk_label_new("");
  GtkLabel *label = GTK_LABEL(status_);
  gtk_label_set_xalign(label, 0);
  gtk_label_set_yalign(label, 0);
  gtk_label_set_line_wrap(label, TRUE);
  // A long failure wraps onto as many lines as it takes, never cut: the window
  // grows to show its reason and advice whole. Wrapped at the window's width, so
  // that a short line asks for no more height than its own.
  gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
  gtk_widget_set_size_request(status_, kOuterWidth - 2 * kTextX - 2, -1);
  // Selectable, so a failure's text can be copied; not in the focus chain, so
  // the line is not shown all selected when the window opens.
  gtk_label_set_selectable(label, TRUE);
  gtk_widget_set_can_focus(status_, FALSE);
  gtk_widget_set_margin_start(status_, kTextX);
  gtk_widget_set_margin_end(status_, kTextX);
  gtk_widget_set_margin_top(status_, kTextY);
  return status_;
}

GtkWidget *MainWindow::BuildProgressBar() {
  progress_ = gtk_progress_bar_new();
  gtk_widget_set_margin_start(progress_, kTextX);
  gtk_widget_set_margin_end(progress_, kTextX);
  gtk_widget_set_margin_top(progress_, kTextY);
  // Shown only while the flash runs, whatever show_all does.
  gtk_widget_set_no_show_all(progress_, TRUE);
  atk_object_set_name(gtk_widget_get_accessible(progress_), "Update progress");
  return progress_;
}

void MainWindow::Show() {
  gtk_widget_show_all(window_);
  // The first paint runs from the main loop, as every later one does.
  ui_.Invalidate();
}

void MainWindow::Repaint() {
  // Once the stop sequence has begun, a paint must not start a worker again.
  if (!stopping_) {
    controller_.StartDueWorkers();
    view_ = controller_.Paint();
  }
  const std::string &line = view_.line;
  statusTrace_.Painted(line);
  if (line != gtk_label_get_text(GTK_LABEL(status_))) {
    gtk_label_set_text(GTK_LABEL(status_), line.c_str());
    if (report_.statusLine && !line.empty()) report_.statusLine(line);
  }
  ShowProgress(view_);
}

void MainWindow::ShowProgress(const PaintView &view) {
  if (!view.ShowsProgress()) {
    gtk_widget_hide(progress_);
    return;
  }
  const ProgressView &progress = view.progress;
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_),
                                static_cast<double>(progress.rowsDone) / progress.rowsTotal);
  gtk_widget_show(progress_);
  progressTrace_.Shown(progress.rowsDone, progress.rowsTotal);
}

void MainWindow::Stop() {
  stopping_ = true;
  controller_.StopWorkers();
}

// While an update runs, closing leaves the device in its bootloader: the user
// is asked first, and a close that goes ahead ends the flash cleanly (before
// its next row, with Exit Bootloader sent). True: close.
bool MainWindow::MayClose() {
  if (stopping_ || view_.kind != ViewKind::Updating) return true;
  GtkWidget *dialog =
      gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                             GTK_BUTTONS_NONE, "%s", kCloseQuestion);
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Keep updating", GTK_RESPONSE_CANCEL, "_Close anyway",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_title(GTK_WINDOW(dialog), "Update Running");
  // Keeping the update is the default, so a stray Enter does no harm.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  trace_.Line("close-question", kCloseQuestion);
  const bool close = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(dialog);
  trace_.Line("close-answer", close ? "close" : "keep");
  if (close) controller_.AbortUpdate();
  return close;
}

void MainWindow::OnCheckAgain(GtkMenuItem *, gpointer self) {
  auto *window = static_cast<MainWindow *>(self);
  if (window->stopping_) return;
  window->controller_.OfferAgain();
  window->Repaint();
}

void MainWindow::OnExit(GtkMenuItem *, gpointer self) {
  auto *window = static_cast<MainWindow *>(self);
  if (!window->MayClose()) return;
  window->Stop();
  gtk_widget_destroy(window->window_);
}

void MainWindow::OnSaveReport(GtkMenuItem *, gpointer self) {
  static_cast<MainWindow *>(self)->SaveSupportReport();
}

void MainWindow::SaveSupportReport() {
  GtkWidget *dialog = gtk_file_chooser_dialog_new(
      "Save support report", GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_default_size(GTK_WINDOW(dialog), 600, 400);  // fits a small screen
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
  gtk_file_chooser_set_current_name(chooser, "tarnwick-support-report.jsonl");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  std::string problem;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    gchar *path = gtk_file_chooser_get_filename(chooser);
    if (path != nullptr) problem = report_.save(path);
    g_free(path);
  }
  gtk_widget_destroy(dialog);
  if (problem.empty() || window_ == nullptr) return;
  GtkWidget *error = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL,
                                            GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                            "The support report was not saved: %s. Choose "
                                            "another folder and try again.",
                                            problem.c_str());
  gtk_dialog_run(GTK_DIALOG(error));
  gtk_widget_destroy(error);
}

gboolean MainWindow::OnDelete(GtkWidget *, GdkEvent *, gpointer self) {
  auto *window = static_cast<MainWindow *>(self);
  if (!window->MayClose()) return TRUE;
  // Stop while the window and any open question still exist.
  window->Stop();
  return FALSE;
}

void MainWindow::OnDestroy(GtkWidget *, gpointer self) {
  auto *window = static_cast<MainWindow *>(self);
  window->Stop();
  window->ui_.Detach();
  window->window_ = nullptr;
  window->status_ = nullptr;
  window->progress_ = nullptr;
  gtk_main_quit();
}

gboolean MainWindow::OnFrameMayHaveChanged(GtkWidget *, GdkEvent *, gpointer self) {
  static_cast<MainWindow *>(self)->KeepOuterSize();
  return FALSE;
}

void MainWindow::KeepOuterSize() {
  GdkWindow *client = window_ != nullptr ? gtk_widget_get_window(window_) : nullptr;
  if (client == nullptr) return;
  GdkRectangle frame;
  gdk_window_get_frame_extents(client, &frame);
  const int width = frame.width - gdk_window_get_width(client);
  const int height = frame.height - gdk_window_get_height(client);
  // Refit only when the decoration changes, so a user's own resize stands.
  if (width < 0 || height < 0 || (width == decorationWidth_ && height == decorationHeight_)) return;
  decorationWidth_ = width;
  decorationHeight_ = height;
  gtk_window_resize(GTK_WINDOW(window_), std::max(kOuterWidth - width, 1),
                    std::max(kOuterHeight - height, 1));
}

}  // namespace tarnwick::gtk
