/*
 * Traces a message dialog's title, text and, when set, secondary text.
 */
#include <tarnwick/gtk/trace.h>

namespace tarnwick::gtk {

void TraceQuestion(const Trace &trace, GtkMessageDialog *dialog) {
  trace.Line("question", gtk_window_get_title(GTK_WINDOW(dialog)));
  gchar *text = nullptr;
  // g_object_get returns a newly allocated string, so each one is freed after its line is written.
  g_object_get(dialog, "text", &text, nullptr);
  trace.Line("text", text != nullptr ? text : "");
  g_free(text);
  gchar *secondary = nullptr;
  g_object_get(dialog, "secondary-text", &secondary, nullptr);
  if (secondary != nullptr) trace.Line("device", secondary);
  g_free(secondary);
}

}  // namespace tarnwick::gtk
