/*
 * Checks the listing of device nodes on a temporary folder that takes the place of /dev.
 * Fingerprint() reads the matching entries into a text, so two readings can be compared, and
 * ChangeDescriptor() gives a descriptor that turns readable when something changes after the last
 * reading. The order matters: a reading comes first, and another one after a change makes the
 * descriptor quiet again. The later tests do this with directories that do not exist yet.
 */
#include <tarnwick/platform/device_nodes.h>

#include <poll.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// A timeout of 0 makes poll return at once. It does not consume the event, so the descriptor stays
// readable until the listing is read again; an error, -1, counts as not readable.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

class DeviceNodeListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the folders of different tests apart. The seed can repeat between
    // runs, so whatever an earlier run left is removed first.
    root = fs::temp_directory_path() /
           ("tarnwick-nodes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  void Touch(const fs::path &path) { std::ofstream(root / path).put('x'); }

  fs::path root;
};

TEST_F(DeviceNodeListingTest, ChangesWithMatchingEntriesOnly) {
  const DeviceNodeListing hidraw(root.string(), "hidraw");
  const std::string empty = hidraw.Fingerprint();
  Touch("tty0");
  EXPECT_EQ(hidraw.Fingerprint(), empty);
  Touch("hidraw3");
  const std::string one = hidraw.Fingerprint();
  EXPECT_NE(one, empty);
  EXPECT_EQ(hidraw.Fingerprint(), one);
  // With the node gone the fingerprint must equal the first one again: it depends on the entries
  // present, not on what happened before.
  fs::remove(root / "hidraw3");
  EXPECT_EQ(hidraw.Fingerprint(), empty);
}

TEST_F(DeviceNodeListingTest, SeesNodesInSubdirectoriesUpToItsDepth) {
  // The empty prefix matches any name, so the two listings differ in depth alone. The first
  // readings are taken after 001 is made, so that 001/002 is the only change between them.
  const DeviceNodeListing usb(root.string(), "", 1);
  const DeviceNodeListing flat(root.string(), "", 0);
  fs::create_directories(root / "001");
  const std::string busOnly = usb.Fingerprint();
  const std::string flatBusOnly = flat.Fingerprint();
  Touch("001/002");
  EXPECT_NE(usb.Fingerprint(), busOnly);
  EXPECT_EQ(flat.Fingerprint(), flatBusOnly);
}

TEST_F(DeviceNodeListingTest, SignalsAChangeAfterItsLastReadingOnly) {
  const DeviceNodeListing hidraw(root.string(), "hidraw");
  EXPECT_EQ(hidraw.ChangeDescriptor(), -1);  // nothing read yet, so nothing to compare with
  hidraw.Fingerprint();
  const int changes = hidraw.ChangeDescriptor();
  ASSERT_GE(changes, 0);
  EXPECT_FALSE(Readable(changes));
  Touch("hidraw0");
  EXPECT_TRUE(Readable(changes));
  hidraw.Fingerprint();
  EXPECT_FALSE(Readable(changes));
}

// A machine without USB has no /dev/bus/usb until its first device arrives.
TEST_F(DeviceNodeListingTest, DirectoryThatDoesNotExistYetIsWatchedThroughItsParent) {
  // Neither bus nor bus/usb exists here, so the watch has to start at the root, two levels up.
  const DeviceNodeListing usb((root / "bus/usb").string(), "", 1);
  const std::string none = usb.Fingerprint();
  const int changes = usb.ChangeDescriptor();
  ASSERT_GE(changes, 0);
  fs::create_directories(root / "bus/usb/001");
  EXPECT_TRUE(Readable(changes));
  // This reading moves the watch on to the directories that now exist; without it the new node in
  // 001 would not be noticed.
  usb.Fingerprint();
  Touch("bus/usb/001/002");
  EXPECT_TRUE(Readable(changes));
  EXPECT_NE(usb.Fingerprint(), none);
  EXPECT_FALSE(Readable(changes));
}

// A folder on the way to bus/usb appears between the failed watch on it and
// the watch on its parent, so its parent sees no event of it.
TEST_F(DeviceNodeListingTest, DirectoryThatAppearsAsItsParentIsWatchedIsWatchedToo) {
  const struct {
    const char *before;   // made before the listing; "" for none
    const char *missing;  // the failed watch after which...
    const char *appears;  // ...this appears
    const char *later;    // then this, which must be an event
  } cases[] = {
      {"bus", "bus/usb", "bus/usb", "bus/usb/001"},
      {"", "bus", "bus/usb", "bus/usb/001"},
      {"", "bus", "bus", "bus/usb"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.missing) + " then " + c.appears);
    fs::remove_all(root / "bus");
    if (*c.before != '\0') fs::create_directories(root / c.before);
    // The callback is told which directory could not be watched and makes the new folder at just
    // that moment. In the second case the watch on bus fails, then bus and bus/usb appear together
    // before the root is watched.
    const DeviceNodeListing usb((root / "bus/usb").string(), "", 1,
                                [&](const std::string &directory) {
                                  if (directory == (root / c.missing).string()) {
                                    fs::create_directories(root / c.appears);
                                  }
                                });
    usb.Fingerprint();
    const int changes = usb.ChangeDescriptor();
    ASSERT_GE(changes, 0);
    // The folder that appeared belongs to the reading just made, so it must not be left over as a
    // change.
    EXPECT_FALSE(Readable(changes));
    // A listing that had settled for the parent's watch would miss this one, because it is made a
    // level further down.
    fs::create_directories(root / c.later);
    EXPECT_TRUE(Readable(changes));
  }
}

// A directory that is not there is an ordinary state and gives an empty fingerprint, not an
// exception.
TEST(DeviceNodeListing, AMissingDirectoryListsNothing) {
  EXPECT_EQ(DeviceNodeListing("/nonexistent/tarnwick", "").Fingerprint(), "");
}

}  // namespace
}  // namespace tarnwick
