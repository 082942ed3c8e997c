#pragma once
// The usbredir host side of one connection: announces the device, answers
// the transfers that QEMU's usb-redir device forwards, and plays a restart
// as an unplug followed, a moment later, by a plug with new descriptors.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "tarnwick/usbredir/usb_front.h"

struct usbredirparser;

namespace tarnwick::usbredir {

class RedirLink {
 public:
  using Clock = std::chrono::steady_clock;
  using Log = std::function<void(const std::string &)>;

  // fd: a connected, non-blocking stream socket; the link does not close it.
  RedirLink(int fd, UsbFront &front, Log log, std::chrono::milliseconds replugDelay);
  ~RedirLink();
  RedirLink(const RedirLink &) = delete;
  RedirLink &operator=(const RedirLink &) = delete;

  // False once the peer has closed the connection or it failed.
  bool OnReadable();
  bool OnWritable();
  bool WantsWrite() const;
  // Drives the replug; returns how long the caller may sleep at most.
  std::chrono::milliseconds Tick(Clock::time_point now);

  // Parser callbacks, public so that the C trampolines reach them.
  int Read(uint8_t *data, int count);
  int Write(const uint8_t *data, int count);
  void OnHello();
  void OnDisconnectAck();
  void OnSetConfiguration(uint64_t id, uint8_t configuration);
  void OnGetConfiguration(uint64_t id);
  void OnSetAltSetting(uint64_t id, uint8_t interface, uint8_t alt);
  void OnGetAltSetting(uint64_t id, uint8_t interface);
  void OnStartInterruptReceiving(uint64_t id, uint8_t endpoint);
  void OnStopInterruptReceiving(uint64_t id, uint8_t endpoint);
  void OnControl(uint64_t id, const SetupPacket &setup, std::span<const uint8_t> data);
  void OnInterruptOut(uint64_t id, uint8_t endpoint, std::span<const uint8_t> report);
  void FreePacketData(uint8_t *data);
  void LogLine(const std::string &line) const { log_(line); }

 private:
  enum class State { AwaitingHello, Connected, AwaitingDisconnectAck, Unplugged };

  void Connect();
  void SendInputReports();
  void FollowRestart();
  void LogReportCounts() const;

  int fd_;
  UsbFront &front_;
  Log log_;
  std::chrono::milliseconds replugDelay_;
  usbredirparser *parser_ = nullptr;
  State state_ = State::AwaitingHello;
  bool closed_ = false;
  bool interruptInStarted_ = false;
  uint8_t configuration_ = 0;
  uint64_t nextInputId_ = 0;
  // Reports of the present connection, by the path they took: the log shows
  // whether the guest's HID driver used the interrupt endpoints.
  struct {
    uint32_t interruptOut = 0, setReport = 0, interruptIn = 0;
  } reports_;
  Clock::time_point replugAt_{};
};

}  // namespace tarnwick::usbredir
