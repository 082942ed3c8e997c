/*
 * Checks TransportBinding, which makes a PacketTransport object and a row callback reachable
 * through a C record of plain function pointers. Those functions take no context argument, so one
 * binding at a time can be active, and its lifetime decides whether calls get through. A recording
 * transport and a recording sink note what arrives, and the tests cover forwarding, refused
 * arguments, calls after the binding has ended and a second binding.
 */
#include "plain_binding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace tarnwick {
namespace {

// The first Open and Close succeed and later ones return 7 and 8, values that differ from the
// binding's own -1, so a test can tell whose failure it sees.
class RecordingTransport final : public PacketTransport {
 public:
  int32_t Open() override { return ++opens == 1 ? 0 : 7; }
  int32_t Close() override { return ++closes == 1 ? 0 : 8; }
  int32_t Read(std::span<uint8_t> buffer) override {
    readSizes.push_back(buffer.size());
    // The pattern numbers the bytes: the fourth one is 0xA0 + 3 = 0xA3.
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(0xA0 + i);
    return readResult;
  }
  int32_t Write(std::span<const uint8_t> packet) override {
    written.emplace_back(packet.begin(), packet.end());
    return writeResult;
  }
  uint32_t MaxPacketLength() const override { return 48; }

  int opens = 0;
  int closes = 0;
  int32_t readResult = 0;
  int32_t writeResult = 0;
  std::vector<size_t> readSizes;
  std::vector<std::vector<uint8_t>> written;
};

struct RecordingSink {
  // The callback holds a pointer to this sink, so the sink must outlive the binding that uses it.
  RowDone Callback() {
    return [this](uint8_t arrayId, uint16_t rowNumber) { rows.emplace_back(arrayId, rowNumber); };
  }
  std::vector<std::pair<uint8_t, uint16_t>> rows;
};

TEST(TransportBinding, CallsReachTheBoundTransportAndSink) {
  RecordingTransport transport;
  RecordingSink sink;
  const TransportBinding binding(transport, sink.Callback());
  const BootloaderTransport &record = *binding.record();

  EXPECT_EQ(record.maxPacketLength, 48u);
  EXPECT_EQ(record.open(), 0);
  EXPECT_EQ(record.open(), 7);  // the transport's own failure value passes through
  EXPECT_EQ(record.close(), 0);
  EXPECT_EQ(record.close(), 8);
  const uint8_t packet[3] = {1, 2, 3};
  EXPECT_EQ(record.write(packet, 3), 0);
  transport.writeResult = 5;
  EXPECT_EQ(record.write(packet, 2), 5);
  uint8_t buffer[4] = {};
  EXPECT_EQ(record.read(buffer, 4), 0);
  // Row 0x0105 does not fit in one byte; cut to 8 bits it would arrive as 5.
  binding.progressCallback()(2, 0x0105);

  EXPECT_EQ(transport.written, (std::vector<std::vector<uint8_t>>{{1, 2, 3}, {1, 2}}));
  EXPECT_EQ(transport.readSizes, std::vector<size_t>{4});
  EXPECT_EQ(buffer[3], 0xA3);
  EXPECT_EQ(sink.rows, (std::vector<std::pair<uint8_t, uint16_t>>{{2, 0x0105}}));
}

TEST(TransportBinding, RefusesBadBuffersWithoutCallingTheTransport) {
  RecordingTransport transport;
  const TransportBinding binding(transport);
  uint8_t buffer[4] = {};
  EXPECT_EQ(binding.record()->read(buffer, -1), -1);
  EXPECT_EQ(binding.record()->read(nullptr, 4), -1);
  EXPECT_EQ(binding.record()->write(nullptr, 4), -1);
  EXPECT_TRUE(transport.readSizes.empty());
  EXPECT_TRUE(transport.written.empty());
  // Without a sink there is no callback at all, and the caller gets null to pass on.
  EXPECT_EQ(binding.progressCallback(), nullptr);
}

TEST(TransportBinding, CallbacksFailOnceUnbound) {
  RecordingTransport transport;
  RecordingSink sink;
  BootloaderTransport record{};
  RowProgressCallback progress = nullptr;
  {
    const TransportBinding binding(transport, sink.Callback());
    // The record is copied because the binding's own is gone after the block. The function
    // pointers stay callable and must then fail without touching the old transport.
    record = *binding.record();
    progress = binding.progressCallback();
  }
  uint8_t buffer[4] = {};
  EXPECT_EQ(record.open(), -1);
  EXPECT_EQ(record.close(), -1);
  EXPECT_EQ(record.read(buffer, 4), -1);
  EXPECT_EQ(record.write(buffer, 4), -1);
  progress(0, 1);
  EXPECT_EQ(transport.opens + transport.closes, 0);
  EXPECT_TRUE(transport.readSizes.empty() && transport.written.empty() && sink.rows.empty());
}

TEST(TransportBinding, OneAtATime) {
  RecordingTransport first;
  RecordingTransport second;
  {
    const TransportBinding binding(first);
    // The refused constructor must leave the active binding alone, which the next call proves.
    EXPECT_THROW(TransportBinding{second}, std::logic_error);
    EXPECT_EQ(binding.record()->open(), 0);  // the first stays bound
    EXPECT_EQ(first.opens, 1);
  }
  // The end of the first binding has to free the slot, otherwise this line would throw.
  const TransportBinding again(second);
  EXPECT_EQ(again.record()->open(), 0);
  EXPECT_EQ(second.opens, 1);
}

}  // namespace
}  // namespace tarnwick
