// tarnwick-usbredir-device: the simulated device as a USB device on a usbredir
// socket, for a QEMU guest's usb-redir device to plug into its USB bus.
#include <CLI/CLI.hpp>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <csignal>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <tarnwick/device/ostrel_usb.h>

#include "tarnwick/usbredir/firmware_image.h"
#include "tarnwick/usbredir/redir_link.h"
#include "tarnwick/usbredir/unix_socket.h"
#include "tarnwick/usbredir/usb_front.h"

namespace {

using namespace tarnwick;
using Clock = std::chrono::steady_clock;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char may hold.
std::string Lower(std::string_view name) {
  std::string lower(name);
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The version and the status are wider here than what the device takes; the range checks in main
// keep the later narrowing casts exact.
struct Options {
  std::string socketPath;
  std::string imagePath;
  std::string outcomePath;
  std::string trafficPath;
  std::string model = Lower(kOstrelModels.front().name);
  // Binary-coded decimal, as bcdDevice is: 0x0302 reads as version 3.02.
  uint32_t initialVersion = 0x0302;
  uint32_t failPacket = 0;     // 0: no fault
  uint32_t failStatus = 0x0A;  // any nonzero status: the host gives none a meaning
  uint32_t garblePacket = 0;   // 0: no fault
  uint32_t replugMs = 300;
  uint32_t plugAfterS = 0;
  // Counted from program start for serving, so time spent waiting for QEMU uses it up too.
  uint32_t timeoutS = 240;
};

// --model names the model in lower case.
const OstrelModel &ModelNamed(const std::string &name) {
  for (const OstrelModel &model : kOstrelModels) {
    // The loop variable is a reference, so what is returned refers to the table entry and not to a
    // local copy.
    if (Lower(model.name) == name) return model;
  }
  throw std::invalid_argument("no model " + name);
}

std::vector<std::string> LowerModelNames() {
  std::vector<std::string> names;
  for (const OstrelModel &model : kOstrelModels) names.push_back(Lower(model.name));
  return names;
}

// Set before main runs; the log times and the deadline in Serve both count from it.
const Clock::time_point kStart = Clock::now();

// Set by SIGINT/SIGTERM; the loops check it when poll returns early, so the
// program ends through its destructors (which remove the socket file).
volatile std::sig_atomic_t gStopSignal = 0;

// Only stores the number, since little else is allowed inside a signal handler; the loops do the
// logging and the leaving.
extern "C" void OnStopSignal(int signalNumber) { gStopSignal = signalNumber; }

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll returns with EINTR
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Goes to stderr, which leaves stdout to the outcome that ReportOutcome prints.
void Log(const std::string &line) {
  const double seconds = std::chrono::duration<double>(Clock::now() - kStart).count();
  std::fprintf(stderr, "[usb-device %6.2f] %s\n", seconds, line.c_str());
}

// Keeps the device off the bus for a while after QEMU connected (QEMU waits for
// its hello), or until a stop signal.
void StayUnplugged(std::chrono::seconds time) {
  // Polling no descriptors is a sleep of up to 100 ms that a signal cuts short, so a stop is
  // noticed quickly.
  const auto until = Clock::now() + time;
  while (gStopSignal == 0 && Clock::now() < until) ::poll(nullptr, 0, 100);
}

// Runs the connection until QEMU closes it or the time runs out.
void Serve(int fd, usbredir::UsbFront &front, const Options &options) {
  usbredir::RedirLink link(fd, front, Log, std::chrono::milliseconds(options.replugMs));
  link.OnWritable();
  // With a limit of 240 s and a connection made after 200 s, 40 s are left to serve.
  const auto deadline = kStart + std::chrono::seconds(options.timeoutS);
  for (;;) {
    // Tested at the top of each round, because a poll interrupted by a signal continues straight
    // to here.
    if (gStopSignal != 0) {
      Log("stopped by signal " + std::to_string(gStopSignal));
      return;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      Log("time limit reached");
      return;
    }
    // Tick has to run every round, as it drives the replug. The cap of one second bounds how late
    // the deadline is noticed when the link would allow a longer sleep.
    const auto wait = std::min(link.Tick(now), std::chrono::milliseconds(1000));
    // POLLOUT is asked for only while there is something to send; a writable socket would
    // otherwise wake poll at once, every round.
    pollfd p{fd, static_cast<short>(POLLIN | (link.WantsWrite() ? POLLOUT : 0)), 0};
    // After a failed poll, such as one ended by EINTR, revents says nothing, so the round starts
    // over.
    if (::poll(&p, 1, static_cast<int>(wait.count())) < 0) continue;
    if ((p.revents & POLLOUT) != 0 && !link.OnWritable()) break;
    // poll reports POLLHUP and POLLERR without being asked. They go to OnReadable, whose result
    // tells whether the connection is over.
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !link.OnReadable()) break;
  }
  // Reached through the breaks only; the returns above have logged their own reason.
  Log("connection closed");
}

std::string ModeName(sim::Mode mode) {
  switch (mode) {
    case sim::Mode::Application:
      return "application";
    case sim::Mode::Bootloader:
      return "bootloader";
    default:
      return "absent";
  }
}

// One line per packet: bytes 0x01 0x38 from the host become "> 0138". The list has entries only if
// recording was on, which main ties to the same path option.
void WriteTraffic(const sim::SimulatedDevice &device, const std::string &path) {
  std::ofstream out(path);
  for (const sim::TrafficEntry &entry : device.Traffic()) {
    out << (entry.direction == sim::TrafficEntry::Direction::HostToDevice ? "> " : "< ");
    for (uint8_t b : entry.bytes) {
      // Two digits and the terminating null need three of the four bytes.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", b);
      out << hex;
    }
    out << '\n';
  }
}

// The device's final state: printed, and written for the test script.
void ReportOutcome(const sim::SimulatedDevice &device, const usbredir::FirmwareImage &image,
                   const Options &options) {
  const auto difference = usbredir::FirstDifference(device, image);
  const auto version = device.ApplicationVersion();
  // Stays "none" when the flash holds no valid application. Otherwise four hex digits, so 0x0302
  // is written as 0302.
  char versionText[8] = "none";
  if (version) std::snprintf(versionText, sizeof versionText, "%04x", *version);
  const std::string outcome =
      "mode=" + ModeName(device.CurrentMode()) + "\nversion=" + versionText +
      "\nflash=" + (difference ? "differs at " + *difference : "matches-image") + "\n";
  // The closing verdict line goes to stdout only; the file gets just the three key=value lines.
  std::cout << outcome << (difference ? "FLASH-DIFFERS-FROM-IMAGE" : "FLASH-MATCHES-IMAGE")
            << std::endl;
  // The temporary stream closes at the end of the statement, so the file is complete when this
  // returns.
  if (!options.outcomePath.empty()) std::ofstream(options.outcomePath) << outcome;
}

}  // namespace

// Exits with 0 after serving, 1 if nobody connected, 2 on an exception and 128 plus the number
// after a stop signal. A flash that differs from the image does not change the code; it shows in
// the outcome only.
int main(int argc, char **argv) {
  CLI::App app{
      "Presents the simulated Ostrel device as a USB device on a usbredir socket. "
      "Numbers are decimal or 0x-hexadecimal."};
  Options options;
  app.add_option("--socket", options.socketPath, "Unix socket to listen on")->required();
  app.add_option("--image", options.imagePath,
                 "Firmware image (.cyacd) the device is made for and compared with at the end")
      ->required()
      ->check(CLI::ExistingFile);
  app.add_option("--outcome", options.outcomePath,
                 "File to write the final mode, version and flash check to");
  app.add_option("--traffic", options.trafficPath,
                 "File to write every bootloader packet to, in hex");
  app.add_option("--model", options.model, "The model, in lower case: " TARNWICK_MODEL_NAMES_OR)
      ->check(CLI::IsMember(LowerModelNames()))
      ->capture_default_str();
  app.add_option("--initial-version", options.initialVersion, "bcdDevice before the update")
      ->check(CLI::Range(0, 0xFFFF));
  app.add_option("--fail-packet", options.failPacket,
                 "Answer the Nth bootloader packet (1 = first) with an error status, once");
  app.add_option("--fail-status", options.failStatus, "The error status of --fail-packet")
      ->check(CLI::Range(1, 0xFF));
  app.add_option("--garble-packet", options.garblePacket,
                 "Answer the Nth bootloader packet with a response whose length field is one "
                 "too large, once");
  app.add_option("--replug-ms", options.replugMs, "Time the device is off the bus when it restarts")
      ->capture_default_str();
  app.add_option("--plug-after", options.plugAfterS,
                 "Seconds the device stays unplugged after QEMU connected");
  app.add_option("--timeout", options.timeoutS, "Seconds to serve at most")->capture_default_str();
  // The macro returns from main by itself on a bad option or --help, so nothing below runs then.
  CLI11_PARSE(app, argc, argv);

  try {
    // Read before the socket exists, so an unreadable image ends the program before QEMU can
    // connect.
    const usbredir::FirmwareImage image = usbredir::ReadFirmwareImage(options.imagePath);
    sim::DeviceConfig config = usbredir::DeviceConfigFor(image);
    const OstrelModel &model = ModelNamed(options.model);
    config.appProductId = model.appProductId;
    config.bootloaderProductId = model.bootloaderProductId;
    config.appVersion = static_cast<uint16_t>(options.initialVersion);
    config.absentEnumerations = 0;  // the replug delay is real time here
    sim::SimulatedDevice device(config);
    // Without a traffic file nothing would read the entries, and they would pile up in memory for
    // the whole session.
    device.SetRecording(!options.trafficPath.empty());
    if (options.failPacket != 0) {
      device.AnswerStatusToNthPacket(options.failPacket, static_cast<uint8_t>(options.failStatus));
    }
    if (options.garblePacket != 0) {
      device.GarbleNthResponse(options.garblePacket, sim::Garble::LengthField);
    }
    // Holds a reference to device, which therefore has to be declared first and outlive it.
    usbredir::UsbFront front(device);

    // Installed before the socket file is made; a signal arriving later then ends the program
    // through the destructors instead of killing it.
    CatchStopSignals();
    const usbredir::Fd listener = usbredir::ListenUnix(options.socketPath);
    // Made only once listening has succeeded, so a failed ListenUnix does not lead to a removal
    // here. Destructors run in reverse: connection, socket file, listener.
    const usbredir::SocketFile socketFile(options.socketPath);
    Log("listening on " + options.socketPath);
    const usbredir::Fd connection =
        usbredir::AcceptOne(listener, std::chrono::seconds(options.timeoutS));
    if (!connection.valid()) {
      Log(gStopSignal != 0 ? "stopped by signal" : "nobody connected");
      // SIGTERM is 15 and gives 143, SIGINT is 2 and gives 130, as shells report them.
      return gStopSignal != 0 ? 128 + gStopSignal : 1;
    }
    Log("QEMU connected");
    if (options.plugAfterS > 0) {
      Log("plugging in after " + std::to_string(options.plugAfterS) + " s");
      StayUnplugged(std::chrono::seconds(options.plugAfterS));
    }
    // Comes back in the same way after a close, the time limit or a signal, so the traffic and the
    // outcome are written in each case.
    Serve(connection.get(), front, options);
    if (!options.trafficPath.empty()) WriteTraffic(device, options.trafficPath);
    ReportOutcome(device, image, options);
    return gStopSignal != 0 ? 128 + gStopSignal : 0;
  } catch (const std::exception &e) {
    std::cerr << "tarnwick-usbredir-device: " << e.what() << "\n";
    return 2;
  }
}
