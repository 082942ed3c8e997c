#include "main_window.h"

#include <algorithm>

#include <tarnwick/updater/texts.h>

namespace tarnwick::gtk {
namespace {

// Outer size: frame, title bar and menu bar included.
constexpr int kOuterWidth = 520;
constexpr int kOuterHeight = 100;
constexpr double kTextX = 5;
constexpr double kTextY = 5;

}  // namespace

MainWindow::MainWindow(Controller &controller, GtkUserInterface &ui, const Trace &trace)
    : controller_(controller), ui_(ui), statusTrace_(trace) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), texts::kWindowTitle);
  // GTK sizes the client area; without a window manager there is no frame, so
  // this is the outer size too. Under one, KeepOuterSize takes the frame off.
  gtk_window_set_default_size(GTK_WINDOW(window_), kOuterWidth, kOuterHeight);

  canvas_ = gtk_drawing_area_new();
  gtk_widget_set_hexpand(canvas_, TRUE);
  gtk_widget_set_vexpand(canvas_, TRUE);

  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), BuildMenuBar(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), canvas_, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);

  g_signal_connect(canvas_, "draw", G_CALLBACK(&MainWindow::OnDraw), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::OnDelete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&MainWindow::OnDestroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&MainWindow::OnFrameMayHaveChanged), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(&MainWindow::OnFrameMayHaveChanged), this);
  ui_.Attach(GTK_WINDOW(window_), canvas_);
}

GtkWidget *MainWindow::BuildMenuBar() {
  GtkWidget *exit = gtk_menu_item_new_with_mnemonic("E_xit");
  g_signal_connect(exit, "activate", G_CALLBACK(&MainWindow::OnExit), this);
  GtkWidget *fileMenu = gtk_menu_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(fileMenu), exit);
  GtkWidget *file = gtk_menu_item_new_with_mnemonic("_File");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(file), fileMenu);
  GtkWidget *bar = gtk_menu_bar_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), file);
  return bar;
}

void MainWindow::Show() { gtk_widget_show_all(window_); }

gboolean MainWindow::OnDraw(GtkWidget *canvas, cairo_t *cr, gpointer self) {
  auto *window = static_cast<MainWindow *>(self);
  // Once the stop sequence has begun, a paint must not start a worker again.
  std::string line = window->stopping_ ? window->line_ : window->controller_.Paint();
  window->statusTrace_.Painted(line);
  window->line_ = std::move(line);
  if (!window->line_.empty()) {
    PangoLayout *layout = gtk_widget_create_pango_layout(canvas, window->line_.c_str());
    gtk_render_layout(gtk_widget_get_style_context(canvas), cr, kTextX, kTextY, layout);
    g_object_unref(layout);
  }
  return FALSE;
}

void MainWindow::Stop() {
  stopping_ = true;
  controller_.StopWorkers();
}

void MainWindow::OnExit(GtkMenuItem *, gpointer self) {
  auto *window = static_cast<MainWindow *>(self);
  window->Stop();
  gtk_widget_destroy(window->window_);
}

gboolean MainWindow::OnDelete(GtkWidget *, GdkEvent *, gpointer self) {
  // Stop while the window and any open question still exist.
  static_cast<MainWindow *>(self)->Stop();
  return FALSE;
}

void MainWindow::OnDestroy(GtkWidget *, gpointer self) {
  auto *window = static_cast<MainWindow *>(self);
  window->Stop();
  window->ui_.Detach();
  window->window_ = nullptr;
  window->canvas_ = nullptr;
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
