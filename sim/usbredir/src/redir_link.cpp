/*
 * Carries a UsbFront over a usbredir connection: the parser reads packets from the socket and
 * calls back into RedirLink, which asks the front for an answer and queues the reply. State moves
 * from the hello to Connected, and after a device restart through a disconnect to Unplugged, until
 * Tick attaches the device again, possibly in another mode. Sending only queues data in the
 * parser; OnWritable moves it to the socket. Input reports stay with the front until the guest has
 * started interrupt receiving, and are then passed on after each request that may have produced
 * one.
 */
#include "tarnwick/usbredir/redir_link.h"

#include <usbredirparser.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <tarnwick/device/device_descriptor.h>

namespace tarnwick::usbredir {
namespace {

// The parser's callbacks carry only an untyped pointer. It is the link itself, stored in
// parser_->priv by the constructor.
RedirLink &Self(void *priv) { return *static_cast<RedirLink *>(priv); }

// usbredir numbers endpoints 0..15 for OUT and 16..31 for IN.
int EndpointIndex(uint8_t address) { return ((address & 0x80) >> 3) | (address & 0x0F); }

// A missing buffer or a length of zero or less becomes an empty span, so a negative length is
// never cast to a huge size.
std::span<const uint8_t> Span(const uint8_t *data, int length) {
  if (data == nullptr || length <= 0) return {};
  return {data, static_cast<size_t>(length)};
}

void InstallCallbacks(usbredirparser &p) {
  p.log_func = [](void *priv, int level, const char *msg) {
    // Lower levels are more severe, so errors and warnings are logged while info and debug
    // messages are dropped.
    if (level <= usbredirparser_warning) Self(priv).LogLine(std::string("usbredir: ") + msg);
  };
  p.read_func = [](void *priv, uint8_t *data, int count) { return Self(priv).Read(data, count); };
  p.write_func = [](void *priv, uint8_t *data, int count) { return Self(priv).Write(data, count); };
  p.hello_func = [](void *priv, usb_redir_hello_header *) { Self(priv).OnHello(); };
  p.device_disconnect_ack_func = [](void *priv) { Self(priv).OnDisconnectAck(); };
  p.reset_func = [](void *) {};
  p.cancel_data_packet_func = [](void *, uint64_t) {};  // every transfer is answered at once
  p.set_configuration_func = [](void *priv, uint64_t id, usb_redir_set_configuration_header *h) {
    Self(priv).OnSetConfiguration(id, h->configuration);
  };
  p.get_configuration_func = [](void *priv, uint64_t id) { Self(priv).OnGetConfiguration(id); };
  p.set_alt_setting_func = [](void *priv, uint64_t id, usb_redir_set_alt_setting_header *h) {
    Self(priv).OnSetAltSetting(id, h->interface, h->alt);
  };
  p.get_alt_setting_func = [](void *priv, uint64_t id, usb_redir_get_alt_setting_header *h) {
    Self(priv).OnGetAltSetting(id, h->interface);
  };
  p.start_interrupt_receiving_func = [](void *priv, uint64_t id,
                                        usb_redir_start_interrupt_receiving_header *h) {
    Self(priv).OnStartInterruptReceiving(id, h->endpoint);
  };
  p.stop_interrupt_receiving_func = [](void *priv, uint64_t id,
                                       usb_redir_stop_interrupt_receiving_header *h) {
    Self(priv).OnStopInterruptReceiving(id, h->endpoint);
  };
  // The parser hands over each data buffer; it goes back once handled.
  p.control_packet_func = [](void *priv, uint64_t id, usb_redir_control_packet_header *h,
                             uint8_t *data, int length) {
    const SetupPacket setup{h->requesttype, h->request, h->value, h->index, h->length};
    Self(priv).OnControl(id, setup, Span(data, length));
    Self(priv).FreePacketData(data);
  };
  p.interrupt_packet_func = [](void *priv, uint64_t id, usb_redir_interrupt_packet_header *h,
                               uint8_t *data, int length) {
    Self(priv).OnInterruptOut(id, h->endpoint, Span(data, length));
    Self(priv).FreePacketData(data);
  };
}

}  // namespace

// The private pointer and the callbacks are set before usbredirparser_init, because init already
// queues the hello and may log. The hello leaves the process at the first OnWritable.
RedirLink::RedirLink(int fd, UsbFront &front, Log log, std::chrono::milliseconds replugDelay)
    : fd_(fd), front_(front), log_(std::move(log)), replugDelay_(replugDelay) {
  parser_ = usbredirparser_create();
  parser_->priv = this;
  InstallCallbacks(*parser_);
  uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
  // QEMU's xHCI port takes a redirected device only with the last three.
  for (int cap : {usb_redir_cap_connect_device_version, usb_redir_cap_device_disconnect_ack,
                  usb_redir_cap_ep_info_max_packet_size, usb_redir_cap_64bits_ids,
                  usb_redir_cap_32bits_bulk_length}) {
    usbredirparser_caps_set_cap(caps, cap);
  }
  // The usb_host flag makes this the side that has the device; QEMU is the peer that uses it.
  usbredirparser_init(parser_, "tarnwick-usbredir-device", caps, USB_REDIR_CAPS_SIZE,
                      usbredirparser_fl_usb_host);
}

// Frees the parser but does not close fd_, which stays with the caller.
RedirLink::~RedirLink() { usbredirparser_destroy(parser_); }

// Follows the parser's contract for its read callback: a positive count is data, 0 means nothing
// to read for now, -1 means failure. End of stream, where read returns 0, must therefore become
// -1, or the parser would take a closed connection for an idle one.
int RedirLink::Read(uint8_t *data, int count) {
  const ssize_t n = ::read(fd_, data, static_cast<size_t>(count));
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  closed_ = true;
  return -1;
}

int RedirLink::Write(const uint8_t *data, int count) {
  const ssize_t n = ::write(fd_, data, static_cast<size_t>(count));
  if (n >= 0) return static_cast<int>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  closed_ = true;
  return -1;
}

// The order matters: reading queues the replies, FollowRestart then queues a disconnect if one of
// the requests restarted the device, and OnWritable sends both. The host thus gets the answer to
// that request before it sees the device go.
bool RedirLink::OnReadable() {
  if (usbredirparser_do_read(parser_) == usbredirparser_read_io_error) closed_ = true;
  FollowRestart();
  OnWritable();
  return !closed_;
}

bool RedirLink::OnWritable() {
  while (!closed_ && usbredirparser_has_data_to_write(parser_) > 0) {
    if (usbredirparser_do_write(parser_) != 0) closed_ = true;
    // One do_write call goes on until the queue is empty or the socket takes no more. Anything
    // left means a full socket, and looping on would spin.
    if (WantsWrite()) break;  // the socket is full: wait for POLLOUT
  }
  return !closed_;
}

bool RedirLink::WantsWrite() const { return usbredirparser_has_data_to_write(parser_) > 0; }

// Replugs the device once its time has come, and returns how long the caller may sleep before the
// next call. Outside the Unplugged state there is nothing to time, hence the long wait.
std::chrono::milliseconds RedirLink::Tick(Clock::time_point now) {
  if (state_ != State::Unplugged) return std::chrono::milliseconds(1000);
  if (now < replugAt_) {
    // The cast rounds down, so 12.7 ms would become 12 and the caller would wake too early; the
    // extra millisecond makes it 13. It also keeps a rest of 0.4 ms from turning into a wait of
    // zero.
    return std::chrono::duration_cast<std::chrono::milliseconds>(replugAt_ - now) +
           std::chrono::milliseconds(1);
  }
  if (front_.Attach()) {
    Connect();
    OnWritable();
  } else {
    // The device is still absent; look again in 50 ms.
    replugAt_ = now + std::chrono::milliseconds(50);
  }
  return std::chrono::milliseconds(50);
}

// The device is announced only after the peer's hello. If it is absent at that moment, replugAt_
// is set to now, so the next Tick tries again without the replug delay.
void RedirLink::OnHello() {
  if (front_.Attach()) {
    Connect();
  } else {
    state_ = State::Unplugged;
    replugAt_ = Clock::now();
  }
}

// Needs a successful front_.Attach() just before, since everything announced here comes from the
// descriptors of that attachment.
void RedirLink::Connect() {
  const DescriptorSet &d = front_.Descriptors();
  const ConfigurationLayout layout = ParseConfiguration(d.configuration);

  usb_redir_interface_info_header interfaces{};
  for (const InterfaceInfo &i : layout.interfaces) {
    // The usbredir header has room for 32 interfaces; further ones are left out rather than
    // written past its arrays.
    if (interfaces.interface_count == 32) break;
    const uint32_t n = interfaces.interface_count++;
    interfaces.interface[n] = i.number;
    interfaces.interface_class[n] = i.interfaceClass;
    interfaces.interface_subclass[n] = i.subclass;
    interfaces.interface_protocol[n] = i.protocol;
  }
  usb_redir_ep_info_header endpoints{};
  // Zero is the code for a control endpoint, so a slot left zeroed would announce an endpoint that
  // does not exist.
  std::memset(endpoints.type, usb_redir_type_invalid, sizeof endpoints.type);
  // A configuration does not list ep0, so both its directions are filled in here, at indexes 0 and
  // 16. Byte 7 of the device descriptor is its maximum packet size.
  for (int ep0 : {0x00, 0x80}) {
    endpoints.type[EndpointIndex(static_cast<uint8_t>(ep0))] = usb_redir_type_control;
    endpoints.max_packet_size[EndpointIndex(static_cast<uint8_t>(ep0))] = d.device[7];
  }
  for (const EndpointInfo &e : layout.endpoints) {
    // For example, 0x81 gives 16 | 1 = 17 and 0x01 gives 1, so the two directions of one endpoint
    // number do not collide.
    const int i = EndpointIndex(e.address);
    endpoints.type[i] = e.type;
    endpoints.interval[i] = e.interval;
    endpoints.max_packet_size[i] = e.maxPacketSize;
  }
  usb_redir_device_connect_header connect{};
  connect.speed = usb_redir_speed_full;
  connect.device_class = d.device[4];
  connect.device_subclass = d.device[5];
  connect.device_protocol = d.device[6];
  const DeviceDescriptor ids = ParseDeviceDescriptor(d.device).value();
  connect.vendor_id = ids.vendorId;
  connect.product_id = ids.productId;
  connect.device_version_bcd = ids.bcdDevice;

  // Interfaces and endpoints go first: the peer expects to know them when the connect message
  // arrives.
  usbredirparser_send_interface_info(parser_, &interfaces);
  usbredirparser_send_ep_info(parser_, &endpoints);
  usbredirparser_send_device_connect(parser_, &connect);
  state_ = State::Connected;
  // A newly plugged device is unconfigured. Keeping the old flag would send reports before the
  // guest has asked for them on this connection.
  interruptInStarted_ = false;
  configuration_ = 0;
  reports_ = {};

  char line[96];
  std::snprintf(line, sizeof line, "plugged in: %04x:%04x bcdDevice %04x, %s mode",
                connect.vendor_id, connect.product_id, connect.device_version_bcd,
                front_.AttachedMode() == sim::Mode::Bootloader ? "bootloader" : "application");
  log_(line);
}

// Acts once per restart, because both branches leave the Connected state. The counts are logged
// here, before the next Connect clears them.
void RedirLink::FollowRestart() {
  if (state_ != State::Connected || !front_.Gone()) return;
  LogReportCounts();
  log_("device restarted: unplugged");
  usbredirparser_send_device_disconnect(parser_);
  // With the capability, the replug delay starts when the peer confirms the disconnect. Without it
  // no confirmation will come, so the same step is taken at once.
  if (usbredirparser_peer_has_cap(parser_, usb_redir_cap_device_disconnect_ack)) {
    state_ = State::AwaitingDisconnectAck;
  } else {
    OnDisconnectAck();
  }
}

void RedirLink::LogReportCounts() const {
  if (front_.AttachedMode() != sim::Mode::Bootloader) return;
  char line[128];
  std::snprintf(line, sizeof line, "reports: %u out on ep 01, %u by SET_REPORT, %u in on ep 81",
                reports_.interruptOut, reports_.setReport, reports_.interruptIn);
  log_(line);
}

void RedirLink::OnDisconnectAck() {
  state_ = State::Unplugged;
  replugAt_ = Clock::now() + replugDelay_;
}

// Accepts 0 (unconfigured) and 1. A request for 2 is stalled, and the reply names the
// configuration still in force.
void RedirLink::OnSetConfiguration(uint64_t id, uint8_t configuration) {
  usb_redir_configuration_status_header status{};
  status.status = configuration <= 1 ? usb_redir_success : usb_redir_stall;
  if (configuration <= 1) configuration_ = configuration;
  status.configuration = configuration_;
  usbredirparser_send_configuration_status(parser_, id, &status);
}

void RedirLink::OnGetConfiguration(uint64_t id) {
  usb_redir_configuration_status_header status{usb_redir_success, configuration_};
  usbredirparser_send_configuration_status(parser_, id, &status);
}

void RedirLink::OnSetAltSetting(uint64_t id, uint8_t interface, uint8_t alt) {
  usb_redir_alt_setting_status_header status{};
  // Only interface 0 with alternate setting 0 can be selected, so success changes nothing that
  // would have to be stored.
  status.status = (interface == 0 && alt == 0) ? usb_redir_success : usb_redir_stall;
  status.interface = interface;
  status.alt = 0;
  usbredirparser_send_alt_setting_status(parser_, id, &status);
}

void RedirLink::OnGetAltSetting(uint64_t id, uint8_t interface) {
  usb_redir_alt_setting_status_header status{};
  status.status = interface == 0 ? usb_redir_success : usb_redir_inval;
  status.interface = interface;
  usbredirparser_send_alt_setting_status(parser_, id, &status);
}

void RedirLink::OnStartInterruptReceiving(uint64_t id, uint8_t endpoint) {
  usb_redir_interrupt_receiving_status_header status{};
  status.endpoint = endpoint;
  status.status = endpoint == kInterruptIn ? usb_redir_success : usb_redir_inval;
  usbredirparser_send_interrupt_receiving_status(parser_, id, &status);
  if (endpoint == kInterruptIn) {
    interruptInStarted_ = true;
    // The status was queued first, so the host learns that receiving has started before it gets
    // the reports that were waiting.
    SendInputReports();
  }
}

void RedirLink::OnStopInterruptReceiving(uint64_t id, uint8_t endpoint) {
  usb_redir_interrupt_receiving_status_header status{usb_redir_success, endpoint};
  usbredirparser_send_interrupt_receiving_status(parser_, id, &status);
  if (endpoint == kInterruptIn) interruptInStarted_ = false;
}

void RedirLink::FreePacketData(uint8_t *data) {
  if (data != nullptr) usbredirparser_free_packet_data(parser_, data);
}

void RedirLink::OnControl(uint64_t id, const SetupPacket &setup, std::span<const uint8_t> data) {
  const bool deviceToHost = (setup.requestType & 0x80) != 0;
  // Only a host-to-device request has a data stage coming in; for the other direction the front
  // gets an empty span.
  const std::span<const uint8_t> dataOut = deviceToHost ? std::span<const uint8_t>{} : data;
  ControlReply reply =
      state_ == State::Connected ? front_.Control(setup, dataOut) : ControlReply{true, {}};
  // 0x21 with request 0x09 is HID SET_REPORT, the way to send an output report over ep0. Refused
  // ones are not counted.
  if (setup.requestType == 0x21 && setup.request == 0x09 && !reply.stall) ++reports_.setReport;
  usb_redir_control_packet_header header{};
  header.endpoint = deviceToHost ? 0x80 : 0x00;
  header.request = setup.request;
  header.requesttype = setup.requestType;
  header.status = reply.stall ? usb_redir_stall : usb_redir_success;
  header.value = setup.value;
  header.index = setup.index;
  // For host-to-device this says how much was taken and no payload follows: a 64-byte SET_REPORT
  // is answered with length 64 and no data.
  header.length = static_cast<uint16_t>(deviceToHost ? reply.data.size() : dataOut.size());
  usbredirparser_send_control_packet(parser_, id, &header,
                                     reply.data.empty() ? nullptr : reply.data.data(),
                                     static_cast<int>(reply.data.size()));
  // The request may have been a SET_REPORT whose response is now waiting. It follows the control
  // reply in the queue.
  SendInputReports();
}

void RedirLink::OnInterruptOut(uint64_t id, uint8_t endpoint, std::span<const uint8_t> report) {
  // The front is asked last, so a report for another endpoint or an unplugged device never reaches
  // it.
  const bool accepted =
      state_ == State::Connected && endpoint == kInterruptOut && front_.OutputReport(report);
  usb_redir_interrupt_packet_header header{};
  header.endpoint = endpoint;
  header.status = accepted ? usb_redir_success : usb_redir_ioerror;
  header.length = static_cast<uint16_t>(accepted ? report.size() : 0);
  if (accepted) ++reports_.interruptOut;
  // The completion carries the accepted length but no data, and is queued before any report the
  // packet produced.
  usbredirparser_send_interrupt_packet(parser_, id, &header, nullptr, 0);
  SendInputReports();
}

void RedirLink::SendInputReports() {
  if (state_ != State::Connected || !interruptInStarted_) return;
  while (auto report = front_.TakeInputReport()) {
    usb_redir_interrupt_packet_header header{};
    header.endpoint = kInterruptIn;
    header.status = usb_redir_success;
    header.length = static_cast<uint16_t>(report->size());
    // These packets answer no single request, so their ids come from a counter of this side
    // instead of from the peer.
    usbredirparser_send_interrupt_packet(parser_, nextInputId_++, &header, report->data(),
                                         static_cast<int>(report->size()));
    ++reports_.interruptIn;
  }
}

}  // namespace tarnwick::usbredir
