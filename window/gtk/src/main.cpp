// tarnwick-updater: the GTK window of the updater.
#include <gtk/gtk.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/gtk/gtk_user_interface.h>
#include <tarnwick/gtk/main_window.h>
#include <tarnwick/gtk/trace.h>
#include <tarnwick/gtk/window_icon.h>
#include <tarnwick/platform/program_folder.h>
#include <tarnwick/support/recording_hid_api.h>
#include <tarnwick/support/run_journal.h>
#include <tarnwick/support/support_report.h>
#include <tarnwick/system/system_platform.h>
#include <tarnwick/updater/controller.h>
#include <tarnwick/updater/platform_bundle.h>
#include <tarnwick/version.h>

#include "demo_platform.h"

namespace {

using tarnwick::Trace;
using tarnwick::gtk::DemoPlatform;
using tarnwick::gtk::GtkUserInterface;

// gboolean, not bool: GOption writes each flag through a pointer to a gboolean, which is an int.
struct Options {
  gboolean simulate = FALSE;
  gboolean simulateUnplugged = FALSE;
  gboolean simulateSlow = FALSE;
  gboolean simulateRefused = FALSE;
  gboolean trace = FALSE;
  gboolean version = FALSE;
};

// Answered before GTK opens the display, so that it works without one.
bool AsksForVersion(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    // Past "--" nothing is an option, so "-- --version" does not ask for the version.
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--version") == 0) return true;
  }
  return false;
}

int RunWindow(tarnwick::Platform platform, const Trace &trace) {
  // What File > Save support report... saves: this run's lines, details and traffic.
  tarnwick::support::RunJournal journal;
  const tarnwick::support::JournalDetails details(journal, {});
  // The controller gets this wrapper in place of platform.hid, so that device traffic reaches the
  // journal. Later locals refer to earlier ones, and this order of declaration keeps journal, kept
  // and ui alive until window and controller are gone.
  const tarnwick::support::RecordingHidApi kept(platform.hid, journal);
  GtkUserInterface ui(trace);
  tarnwick::Controller controller(
      {platform.appDevice, kept, platform.sleeper, platform.programFolder, platform.openFirmware},
      ui);
  tarnwick::gtk::MainWindow window(
      controller, ui, trace,
      {[&journal](const std::string &line) { journal.AddStatusLine(line); },
       [&journal, folder = platform.programFolder](const std::string &path) {
         // Gathered when the user saves, so the journal copy holds the run up to that moment.
         return tarnwick::support::SaveReport(
             path, {"tarnwick-updater", TARNWICK_VERSION, tarnwick::support::SystemDescription(),
                    tarnwick::doctor::SystemFindingsJson(), journal.Copy(),
                    tarnwick::support::HomeFolder(), folder});
       }});
  // Show queues the first paint, which runs in gtk_main, after Start.
  window.Show();
  controller.Start();
  gtk_main();
  // gtk_main returns once OnDestroy quits it, and by then the window has stopped the workers: File
  // > Exit stops them in OnExit, again in OnDestroy, and a third time here. StopWorkers must
  // therefore bear repeated calls.
  controller.StopWorkers();
  return 0;
}

// Runs from the main loop, not inside the signal handler, so it may lock and allocate.
gboolean PlugInDemoDevice(gpointer demo) {
  static_cast<DemoPlatform *>(demo)->PlugIn();
  // Keeps the source alive, so that RunSimulated can still remove it by its ID; on a second
  // SIGUSR1 PlugIn does nothing.
  return G_SOURCE_CONTINUE;
}

int RunWindow(tarnwick::PlatformBundle &platform, std::string folder, const Trace &trace) {
  return RunWindow({platform.appDevice(), platform.hid(), platform.sleeper(), std::move(folder)},
                   trace);
}

int RunSimulated(const Options &options, std::string folder, const Trace &trace) {
  DemoPlatform demo(!options.simulateUnplugged, options.simulateSlow != FALSE,
                    options.simulateRefused != FALSE, folder);
  guint plugSource = 0;
  // Without this source SIGUSR1 has its default action, which ends the process; it is caught just
  // for --simulate-unplugged.
  if (options.simulateUnplugged) plugSource = g_unix_signal_add(SIGUSR1, PlugInDemoDevice, &demo);
  const int code = RunWindow(demo, std::move(folder), trace);
  // The source points at demo, so it goes before demo does.
  if (plugSource != 0) g_source_remove(plugSource);
  return code;
}

}  // namespace

int main(int argc, char **argv) {
  if (AsksForVersion(argc, argv)) {
    std::printf("tarnwick-updater %s\n", TARNWICK_VERSION);
    return 0;
  }
  Options options;
  GOptionEntry entries[] = {
      {"simulate", 0, 0, G_OPTION_ARG_NONE, &options.simulate,
       "Update the built-in simulated device instead of a real one", nullptr},
      {"simulate-unplugged", 0, 0, G_OPTION_ARG_NONE, &options.simulateUnplugged,
       "Like --simulate, but plug the device in only when the process gets SIGUSR1", nullptr},
      {"simulate-slow", 0, 0, G_OPTION_ARG_NONE, &options.simulateSlow,
       "Implies --simulate; flash slowly enough to watch the progress", nullptr},
      {"simulate-refused", 0, 0, G_OPTION_ARG_NONE, &options.simulateRefused,
       "Implies --simulate; the device is present but this user may not open it (as without "
       "the udev rule)",
       nullptr},
      {"trace", 0, 0, G_OPTION_ARG_NONE, &options.trace,
       "Write each new status line, progress step and the update question's state to standard "
       "output",
       nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &options.version, "Print the version and exit", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  GError *error = nullptr;
  // False for a bad option and for a display that cannot be opened; the second may leave error
  // null, which the fallback text covers.
  if (!gtk_init_with_args(&argc, &argv, nullptr, entries, nullptr, &error)) {
    std::fprintf(stderr, "tarnwick-updater: %s\n",
                 error != nullptr ? error->message : "cannot open the display");
    g_clear_error(&error);
    return 1;
  }

  // A folder that cannot be determined ends the program here with status 1, before a platform is
  // opened.
  std::string folder;
  try {
    folder = tarnwick::ProgramFolder();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "tarnwick-updater: %s\n", e.what());
    return 1;
  }

  tarnwick::gtk::UseWindowIcon();
  const Trace trace = options.trace != FALSE ? Trace::ToStandardOutput() : Trace();
  // Each simulated-device option implies --simulate, as in the other programs.
  if (options.simulate || options.simulateUnplugged || options.simulateSlow ||
      options.simulateRefused) {
    return RunSimulated(options, std::move(folder), trace);
  }
  // Declared here so that it outlives RunWindow, whose controller works through the interfaces it
  // hands out.
  const std::unique_ptr<tarnwick::PlatformBundle> platform =
      tarnwick::system::OpenSystemPlatform(tarnwick::DeviceWaits::OneWaiterPerKind);
  return RunWindow(*platform, std::move(folder), trace);
}
