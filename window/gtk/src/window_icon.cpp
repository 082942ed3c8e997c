/*
 * Renders one SVG resource at five sizes as the default icons for the program's windows.
 */
#include <tarnwick/gtk/window_icon.h>

#include <gtk/gtk.h>

#include <initializer_list>

namespace tarnwick::gtk {

void UseWindowIcon() {
  GList *icons = nullptr;
  for (int size : {16, 32, 48, 64, 128}) {
    GError *error = nullptr;
    GdkPixbuf *icon = gdk_pixbuf_new_from_resource_at_scale("/org/ostrel/tarnwick/tarnwick.svg",
                                                            size, size, TRUE, &error);
    if (icon == nullptr) {
      // Sizes loaded before a failure are still used.
      g_clear_error(&error);
      break;
    }
    icons = g_list_append(icons, icon);
  }
  if (icons != nullptr) gtk_window_set_default_icon_list(icons);
  // GTK took its own references, so the list's are dropped.
  g_list_free_full(icons, g_object_unref);
}

}  // namespace tarnwick::gtk
