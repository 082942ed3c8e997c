#pragma once
// The updater's one window: a File menu with Exit over one status line at
// (5, 5) in the theme's font and colours, a selectable label that screen
// readers read, and under it a progress bar while the flash runs.

#include <gtk/gtk.h>

#include <tarnwick/gtk/gtk_user_interface.h>
#include <tarnwick/gtk/trace.h>
#include <tarnwick/updater/controller.h>

namespace tarnwick::gtk {

class MainWindow {
 public:
  MainWindow(Controller &controller, GtkUserInterface &ui, const Trace &trace);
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
  static void OnExit(GtkMenuItem *item, gpointer self);
  static gboolean OnDelete(GtkWidget *window, GdkEvent *event, gpointer self);
  static void OnDestroy(GtkWidget *window, gpointer self);
  static gboolean OnFrameMayHaveChanged(GtkWidget *window, GdkEvent *event, gpointer self);

  Controller &controller_;
  GtkUserInterface &ui_;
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
