#pragma once
// The updater's one window: a File menu with Exit over one status line at
// (5, 5) in the theme's font and colours, a selectable label that screen
// readers read, and under it a progress bar while the flash runs.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include <tarnwick/gtk/gtk_user_interface.h>
#include <tarnwick/gtk/trace.h>
#include <tarnwick/updater/controller.h>

namespace tarnwick::gtk {

// File > "Save support report…": each status line goes to statusLine as it is
// shown; save writes the report to the path the user chose and returns why it
// could not, or empty. No save: no such menu item.
struct SupportReportHooks {
  std::function<void(const std::string &line)> statusLine;
  std::function<std::string(const std::string &path)> save;
};

class MainWindow {
 public:
  MainWindow(Controller &controller, GtkUserInterface &ui, const Trace &trace,
             SupportReportHooks report = {});
  MainWindow(const MainWindow &) = delete;
  MainWindow &operator=(const MainWindow &) = delete;

  void Show();

 private:
  GtkWidget *BuildMenuBar();
  GtkWidget *BuildStatusLine();
  GtkWidget *BuildProgressBar();
  void Repaint();
  void ShowProgress(const PaintView &view);
  void Stop();
  bool MayClose();
  void KeepOuterSize();

  static void OnCheckAgain(GtkMenuItem *item, gpointer self);
  void SaveSupportReport();

  static void OnExit(GtkMenuItem *item, gpointer self);
  static void OnSaveReport(GtkMenuItem *item, gpointer self);
  static gboolean OnDelete(GtkWidget *window, GdkEvent *event, gpointer self);
  static void OnDestroy(GtkWidget *window, gpointer self);
  static gboolean OnFrameMayHaveChanged(GtkWidget *window, GdkEvent *event, gpointer self);

  Controller &controller_;
  GtkUserInterface &ui_;
  SupportReportHooks report_;
  GtkWidget *window_ = nullptr;
  GtkWidget *status_ = nullptr;
  GtkWidget *progress_ = nullptr;
  GtkAccelGroup *accelerators_ = nullptr;
  PaintView view_;  // the last paint's
  Trace trace_;
  StatusLineTrace statusTrace_;
  ProgressTrace progressTrace_;
  bool stopping_ = false;
  // Frame and title bar size that the client size was last fitted to.
  int decorationWidth_ = 0;
  int decorationHeight_ = 0;
};

}  // namespace tarnwick::gtk
