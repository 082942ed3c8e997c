// The link as QEMU sees it: a usbredir guest-side parser on the other end of
// a socket pair plugs the device in, reads its descriptors, restarts it,
// sees it unplugged and back, and talks to the bootloader over interrupt reports.

#include "tarnwick/usbredir/redir_link.h"

#include <tarnwick/cybtldr.h>
#include <usbredirparser.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>

namespace tarnwick::usbredir {
namespace {

// What the guest side has received.
struct GuestView {
  int fd = -1;
  usbredirparser *parser = nullptr;
  // Plugs and unplugs are counted, not flagged, so that a test can tell a replug from the first
  // plug-in. The headers below hold only the latest values received.
  int connects = 0;
  int disconnects = 0;
  usb_redir_device_connect_header connected{};
  usb_redir_ep_info_header endpoints{};
  usb_redir_interface_info_header interfaces{};
  // Answers are kept under the id the guest gave its request, so a test can look up the one it
  // caused.
  std::map<uint64_t, std::pair<usb_redir_control_packet_header, Bytes>> controls;
  std::map<uint64_t, usb_redir_interrupt_packet_header> outCompletions;
  std::vector<Bytes> inReports;
  // Empty until the link has answered a request to start receiving.
  std::optional<uint8_t> interruptStatus;
};

// The parser hands its priv pointer to the callbacks; MakeGuest sets it to the fixture's view_,
// and nothing else may be stored there.
GuestView &View(void *priv) { return *static_cast<GuestView *>(priv); }

// The parser gives packet data to the callback, which must release it through the same parser. A
// packet without data comes with a null pointer.
void Free(void *priv, uint8_t *data) {
  if (data != nullptr) usbredirparser_free_packet_data(View(priv).parser, data);
}

// Holds both ends of the connection in one thread: the link with its simulated device on one
// socket, the guest's parser on the other. The constructor pumps until the first plug-in is
// through, so a test starts with the device already connected.
class RedirLinkTest : public ::testing::Test {
 protected:
  RedirLinkTest() : device_(Config()), front_(device_) {
    int fds[2];
    // Both ends are non-blocking; with one thread serving them, a read on an empty socket would
    // otherwise hang the test.
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    hostFd_ = fds[0];
    view_.fd = fds[1];
    link_.emplace(
        hostFd_, front_, [](const std::string &) {}, std::chrono::milliseconds(0));
    guest_ = MakeGuest();
    Pump();
  }
  ~RedirLinkTest() override {
    // The link and the parser go before the descriptors they use are closed.
    link_.reset();
    usbredirparser_destroy(guest_);
    ::close(hostFd_);
    ::close(view_.fd);
  }

  static sim::DeviceConfig Config() {
    sim::DeviceConfig config;
    config.absentEnumerations = 0;
    config.arrays = {sim::FlashArray{0, 0, 3, 64}};
    return config;
  }

  // Builds the receiving end, whose callbacks record into view_ what arrives. Callbacks and
  // capabilities have to be in place before usbredirparser_init, which queues the hello that
  // announces them.
  usbredirparser *MakeGuest() {
    usbredirparser *p = usbredirparser_create();
    view_.parser = p;
    p->priv = &view_;
    p->log_func = [](void *, int, const char *) {};
    p->hello_func = [](void *, usb_redir_hello_header *) {};
    p->read_func = [](void *priv, uint8_t *data, int count) {
      const ssize_t n = ::read(View(priv).fd, data, static_cast<size_t>(count));
      // 0 tells the parser that nothing can be read now. An empty socket, an error and a closed
      // peer all end up here, so Pump simply runs on.
      return n > 0 ? static_cast<int>(n) : 0;
    };
    p->write_func = [](void *priv, uint8_t *data, int count) {
      const ssize_t n = ::write(View(priv).fd, data, static_cast<size_t>(count));
      return n > 0 ? static_cast<int>(n) : 0;
    };
    p->interface_info_func = [](void *priv, usb_redir_interface_info_header *h) {
      View(priv).interfaces = *h;
    };
    p->ep_info_func = [](void *priv, usb_redir_ep_info_header *h) { View(priv).endpoints = *h; };
    p->device_connect_func = [](void *priv, usb_redir_device_connect_header *h) {
      View(priv).connected = *h;
      ++View(priv).connects;
    };
    p->device_disconnect_func = [](void *priv) { ++View(priv).disconnects; };
    p->control_packet_func = [](void *priv, uint64_t id, usb_redir_control_packet_header *h,
                                uint8_t *data, int length) {
      // The bytes are copied before Free releases the parser's buffer.
      View(priv).controls[id] = {*h, Bytes(data, data + length)};
      Free(priv, data);
    };
    p->interrupt_packet_func = [](void *priv, uint64_t id, usb_redir_interrupt_packet_header *h,
                                  uint8_t *data, int length) {
      // Packets on the IN endpoint carry reports from the device. Those on the other endpoint
      // complete a report the guest sent, so they are stored under its id.
      if (h->endpoint == kInterruptIn) {
        View(priv).inReports.emplace_back(data, data + length);
      } else {
        View(priv).outCompletions[id] = *h;
      }
      Free(priv, data);
    };
    p->interrupt_receiving_status_func = [](void *priv, uint64_t,
                                            usb_redir_interrupt_receiving_status_header *h) {
      View(priv).interruptStatus = h->status;
    };
    uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
    // Optional parts of the protocol work only when both sides announce them. The tests rely on
    // this: the device version and the endpoints' packet sizes are checked, and the unplug is
    // acknowledged.
    for (int cap : {usb_redir_cap_connect_device_version, usb_redir_cap_device_disconnect_ack,
                    usb_redir_cap_ep_info_max_packet_size, usb_redir_cap_64bits_ids,
                    usb_redir_cap_32bits_bulk_length}) {
      usbredirparser_caps_set_cap(caps, cap);
    }
    // Flags of 0 leave out the USB host flag, which makes this parser the guest side.
    usbredirparser_init(p, "test guest", caps, USB_REDIR_CAPS_SIZE, 0);
    return p;
  }

  // Moves everything both sides have to say until both are quiet.
  void Pump() {
    // One exchange can lead to the next, as when an unplug is acknowledged and a new connect
    // follows, so a single round is not enough. The count is fixed; nothing here detects that both
    // sides are quiet.
    for (int i = 0; i < 20; ++i) {
      while (usbredirparser_has_data_to_write(guest_) > 0) usbredirparser_do_write(guest_);
      // A failed ASSERT returns from Pump only, and the calling test goes on.
      ASSERT_TRUE(link_->OnReadable());
      link_->Tick(RedirLink::Clock::now());
      link_->OnWritable();
      usbredirparser_do_read(guest_);
    }
  }

  usb_redir_control_packet_header RestartRequest(uint64_t id) {
    const UsbSetupPacket &r = kRestartRequest;
    return Control(id, r.requestType, r.request, r.value, r.length);
  }

  usb_redir_control_packet_header Control(uint64_t id, uint8_t requestType, uint8_t request,
                                          uint16_t value, uint16_t length) {
    usb_redir_control_packet_header h{};
    // Control packets use endpoint 0, so only the direction bit is kept: request type 0x80 gives
    // 0x80 (IN), and one without that bit gives 0.
    h.endpoint = requestType & 0x80;
    h.requesttype = requestType;
    h.request = request;
    h.value = value;
    h.length = length;
    usbredirparser_send_control_packet(guest_, id, &h, nullptr, 0);
    Pump();
    // at() throws when no answer came, which fails the test. Use a new id for each request, or an
    // earlier answer could be taken for this one.
    return view_.controls.at(id).first;
  }

  // The order matters: front_ refers to device_ and link_ to front_, so each must be declared
  // after what it uses.
  sim::SimulatedDevice device_;
  UsbFront front_;
  int hostFd_ = -1;
  GuestView view_;
  std::optional<RedirLink> link_;
  usbredirparser *guest_ = nullptr;
};

TEST_F(RedirLinkTest, Hello_PlugsInTheApplicationWithItsDescriptors) {
  ASSERT_EQ(view_.connects, 1);
  EXPECT_EQ(view_.connected.vendor_id, kOstrelVendorId);
  EXPECT_EQ(view_.connected.product_id, 0x0019);
  EXPECT_EQ(view_.connected.device_version_bcd, 0x0302);
  EXPECT_EQ(view_.connected.speed, usb_redir_speed_full);
  ASSERT_EQ(view_.interfaces.interface_count, 1u);
  EXPECT_EQ(view_.interfaces.interface_class[0], 0xFF);
  EXPECT_EQ(view_.endpoints.type[0], usb_redir_type_control);
  // The endpoint tables hold OUT endpoints at 0 to 15 and IN endpoints at 16 to 31, so 0 and 16
  // are the two directions of the control endpoint.
  EXPECT_EQ(view_.endpoints.type[16], usb_redir_type_control);
  EXPECT_EQ(view_.endpoints.type[1], usb_redir_type_invalid);

  // A standard GET_DESCRIPTOR request for the device descriptor, which is 18 bytes long.
  const auto reply = Control(1, 0x80, 0x06, 0x0100, 18);
  EXPECT_EQ(reply.status, usb_redir_success);
  EXPECT_EQ(reply.length, 18);
  EXPECT_EQ(view_.controls.at(1).second.size(), 18u);
  // Type 6 is the device qualifier, which a full-speed-only device does not have; it answers with
  // a stall.
  EXPECT_EQ(Control(2, 0x80, 0x06, 0x0600, 10).status, usb_redir_stall);
}

TEST_F(RedirLinkTest, RestartRequest_UnplugsAndReplugsAsBootloader) {
  // The guest's parser acknowledges the unplug by itself, as QEMU's does.
  EXPECT_EQ(RestartRequest(1).status, usb_redir_success);
  EXPECT_EQ(view_.disconnects, 1);
  // The second connect overwrites the first in view_, so the checks below would read the
  // application's values if the replug had not happened.
  ASSERT_EQ(view_.connects, 2);
  EXPECT_EQ(view_.connected.product_id, 0x001A);
  EXPECT_EQ(view_.interfaces.interface_class[0], 0x03);
  EXPECT_EQ(view_.endpoints.type[0x11], usb_redir_type_interrupt);  // 0x81
  EXPECT_EQ(view_.endpoints.type[0x01], usb_redir_type_interrupt);  // 0x01
  EXPECT_EQ(view_.endpoints.max_packet_size[0x11], 64);
}

TEST_F(RedirLinkTest, OutputReport_IsCompletedAndAnsweredOnTheInterruptInEndpoint) {
  RestartRequest(1);
  ASSERT_EQ(view_.connected.product_id, 0x001A);

  uint8_t packet[16];
  uint32_t size = 0, responseSize = 0;
  CyBtldr_CreateEnterBootLoaderCmd(packet, &size, &responseSize);
  // The fields are endpoint, status and length; the status means nothing on the way out and is 0.
  usb_redir_interrupt_packet_header out{kInterruptOut, 0, static_cast<uint16_t>(size)};
  usbredirparser_send_interrupt_packet(guest_, 7, &out, packet, static_cast<int>(size));
  Pump();
  ASSERT_EQ(view_.outCompletions.count(7), 1u);
  EXPECT_EQ(view_.outCompletions.at(7).status, usb_redir_success);
  EXPECT_TRUE(view_.inReports.empty());  // held until the guest starts receiving

  usb_redir_start_interrupt_receiving_header start{kInterruptIn};
  usbredirparser_send_start_interrupt_receiving(guest_, 8, &start);
  Pump();
  EXPECT_EQ(view_.interruptStatus, usb_redir_success);
  // The answer held back earlier arrives once, in a report of the full 64 bytes whatever the
  // length of the answer itself.
  ASSERT_EQ(view_.inReports.size(), 1u);
  ASSERT_EQ(view_.inReports[0].size(), 64u);
  EXPECT_EQ(view_.inReports[0][0], 0x01);
  EXPECT_EQ(view_.inReports[0][1], 0x00);  // status: success
  EXPECT_EQ(view_.inReports[0][2], 0x08);  // Enter Bootloader's data length
}

}  // namespace
}  // namespace tarnwick::usbredir
