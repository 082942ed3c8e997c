/*
 * Tests the HID packet callbacks and the opening of a bootloader device against a fake table of
 * hidapi functions. A test sets the results it wants in the static record, calls the code, then
 * reads back what the fake functions noted there. The callbacks take no device argument and use
 * the one installed by SetCurrentHidDevice, which the fixture sets before a test and clears after
 * it.
 */
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <tarnwick/updater/hid_link.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// hidapi's calls take no context, so the fake's state is one static record.
struct FakeHid {
  std::vector<std::string> paths;  // devices listed by enumerate
  bool openFails = false;
  int readResult = 0;              // bytes delivered, 0 (timeout) or negative
  std::vector<unsigned char> report;  // what a read delivers
  int writeResult = 0;             // negative: fails; else the count is returned
  std::vector<unsigned char> written;
  size_t readAskedFor = 0;
  // hidapi uses -1 for a wait without limit, so -2 stands for "no read yet".
  int readTimeout = -2;
  std::string openedPath;
  int closed = 0;
  int listsFreed = 0;
};
FakeHid fake;
// An opaque handle that the fake functions never dereference; it just has to be non-null and
// recognizable.
hid_device *const kDevice = reinterpret_cast<hid_device *>(&fake);

// Walks the paths backwards because each node is put in front of the list, which leaves the list
// in the order of fake.paths. The nodes borrow the strings' memory, so fake.paths must not change
// while a list is in use.
hid_device_info *Enumerate(unsigned short, unsigned short) {
  hid_device_info *head = nullptr;
  for (auto p = fake.paths.rbegin(); p != fake.paths.rend(); ++p) {
    auto *info = new hid_device_info{};
    info->path = const_cast<char *>(p->c_str());
    info->next = head;
    head = info;
  }
  return head;
}
void FreeEnumeration(hid_device_info *list) {
  ++fake.listsFreed;
  while (list != nullptr) delete std::exchange(list, list->next);
}
hid_device *OpenPath(const char *path) {
  fake.openedPath = path;
  return fake.openFails ? nullptr : kDevice;
}
// The result is independent of the bytes copied, so a test sets report and readResult separately.
// It can claim 64 bytes while supplying 7.
int ReadTimeout(hid_device *, unsigned char *data, size_t length, int milliseconds) {
  fake.readAskedFor = length;
  fake.readTimeout = milliseconds;
  if (!fake.report.empty()) std::memcpy(data, fake.report.data(), std::min(length, fake.report.size()));
  return fake.readResult;
}
int Write(hid_device *, const unsigned char *data, size_t length) {
  fake.written.assign(data, data + length);
  return fake.writeResult < 0 ? fake.writeResult : static_cast<int>(length);
}
const wchar_t *Error(hid_device *) { return L"pipe broke"; }
void Close(hid_device *) { ++fake.closed; }

// The entries are matched by position, so they must follow the member order of HidApi.
const HidApi kFakeApi{Enumerate, FreeEnumeration, OpenPath, ReadTimeout, Write, Error, Close};

class HidLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    // Clears what the previous test recorded, so counters such as closed and listsFreed start from
    // zero.
    fake = FakeHid{};
    SetCurrentHidDevice(&kFakeApi, kDevice);
  }
  void TearDown() override { SetCurrentHidDevice(nullptr, nullptr); }
};

TEST_F(HidLinkTest, HidWritePacket_PutsReportIdZeroInFrontOfThePacket) {
  // Counts of 64, 7 and 0 must reach hidapi as 65, 8 and 1 bytes; an empty packet still sends the
  // report ID. Packet bytes start at 1, so none can pass for that zero.
  for (int32_t count : {64, 7, 0}) {
    std::vector<uint8_t> packet(static_cast<size_t>(count));
    for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(HidWritePacket(packet.data(), count), 0);
    ASSERT_EQ(fake.written.size(), static_cast<size_t>(count) + 1);
    EXPECT_EQ(fake.written[0], 0x00);
    EXPECT_TRUE(std::equal(packet.begin(), packet.end(), fake.written.begin() + 1));
  }
}

TEST_F(HidLinkTest, HidWritePacket_FailureReturnsMinusOneAndSaysWhy) {
  fake.writeResult = -1;
  const uint8_t packet[3] = {1, 2, 3};
  testing::internal::CaptureStderr();
  EXPECT_EQ(HidWritePacket(packet, 3), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "USB HID Write Failure: pipe broke\n");
}

TEST_F(HidLinkTest, HidReadPacket_CopiesCountBytesWithATimeLimit) {
  fake.report = {0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x17};
  // More bytes reported than the 7 asked for still counts as success.
  fake.readResult = 64;
  uint8_t buffer[7] = {};
  EXPECT_EQ(HidReadPacket(buffer, 7), 0);
  EXPECT_EQ(fake.readAskedFor, 7u);
  EXPECT_EQ(fake.readTimeout, kHidReadTimeoutMs);
  EXPECT_EQ(std::memcmp(buffer, fake.report.data(), 7), 0);
}

TEST_F(HidLinkTest, HidReadPacket_ShortReportLeavesZerosAndSucceeds) {
  fake.report = {0xAA, 0xBB};
  fake.readResult = 2;
  uint8_t buffer[5];
  // The 0x55 filling proves that the zeros expected after the two delivered bytes were written by
  // the call, not left over.
  std::memset(buffer, 0x55, sizeof buffer);
  EXPECT_EQ(HidReadPacket(buffer, 5), 0);
  const uint8_t expected[5] = {0xAA, 0xBB, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buffer, expected, 5), 0);
}

TEST_F(HidLinkTest, HidReadPacket_FailureStillFillsTheBufferAndSaysWhy) {
  fake.readResult = -1;
  uint8_t buffer[4];
  std::memset(buffer, 0x55, sizeof buffer);
  testing::internal::CaptureStderr();
  EXPECT_EQ(HidReadPacket(buffer, 4), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "USB HID Read Failure: pipe broke\n");
  const uint8_t zeros[4] = {};
  EXPECT_EQ(std::memcmp(buffer, zeros, 4), 0);
}

// A result of 0 is no error to hidapi, so the callback has to turn it into -1 itself, with its own
// text instead of hidapi's error string.
TEST_F(HidLinkTest, HidReadPacket_SilentDeviceTimesOut) {
  fake.readResult = 0;
  uint8_t buffer[7];
  testing::internal::CaptureStderr();
  EXPECT_EQ(HidReadPacket(buffer, 7), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "USB HID Read Failure: timed out after 5 s\n");
}

// 65 is one more than the 64 bytes that the write test sends successfully. The refusal comes
// before hidapi is called, as the empty record of written bytes shows. TransportNoOp succeeds even
// without a device.
TEST_F(HidLinkTest, Callbacks_RefuseCountsBeyondOneReportOrWithoutADevice) {
  uint8_t buffer[80] = {};
  EXPECT_EQ(HidReadPacket(buffer, 65), -1);
  EXPECT_EQ(HidWritePacket(buffer, 65), -1);
  EXPECT_EQ(HidWritePacket(buffer, -1), -1);
  EXPECT_TRUE(fake.written.empty());
  SetCurrentHidDevice(nullptr, nullptr);
  EXPECT_EQ(HidReadPacket(buffer, 7), -1);
  EXPECT_EQ(HidWritePacket(buffer, 7), -1);
  EXPECT_EQ(TransportNoOp(), 0);
}

// An absent device is a null result, not an exception; the exception is kept for a listed device
// that cannot be opened.
TEST_F(HidLinkTest, OpenBootloaderDevice_NoneWhenNothingIsListed) {
  EXPECT_EQ(OpenBootloaderDevice(kFakeApi, 0x001A), nullptr);
  EXPECT_TRUE(fake.openedPath.empty());
}

TEST_F(HidLinkTest, OpenBootloaderDevice_OpensOnlyTheFirstListedAndReleasesAfterUse) {
  fake.paths = {"/dev/hidraw3", "/dev/hidraw4"};
  {
    // The inner scope ends the device's life, which must close the handle once: closed is 0 inside
    // and 1 after it.
    auto device = OpenBootloaderDevice(kFakeApi, 0x001A);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->hidDevice, kDevice);
    EXPECT_EQ(fake.openedPath, "/dev/hidraw3");
    EXPECT_EQ(fake.closed, 0);
  }
  EXPECT_EQ(fake.closed, 1);
  EXPECT_EQ(fake.listsFreed, 1);
}

// The list must be freed on the throwing path too, and after the path has gone into the message,
// since the node holds it. Nothing was opened, so nothing may be closed.
TEST_F(HidLinkTest, OpenBootloaderDevice_ThrowsWithThePathAndFreesTheList) {
  fake.paths = {"/dev/hidraw7"};
  fake.openFails = true;
  try {
    OpenBootloaderDevice(kFakeApi, 0x001C);
    FAIL() << "no exception";
  } catch (const std::runtime_error &error) {
    EXPECT_STREQ(error.what(), "Error opening HID device /dev/hidraw7\n");
  }
  EXPECT_EQ(fake.listsFreed, 1);
  EXPECT_EQ(fake.closed, 0);
}

}  // namespace
}  // namespace tarnwick
