#pragma once
// What the GTK window adds to the trace: the records that it reads back from
// its widgets, so the trace shows what the user sees.

#include <gtk/gtk.h>

#include <tarnwick/updater/trace.h>

namespace tarnwick::gtk {

// "question: <title>", "text: <message>" and "device: <model and versions>" of
// an update question on screen.
void TraceQuestion(const Trace &trace, GtkMessageDialog *dialog);

}  // namespace tarnwick::gtk
