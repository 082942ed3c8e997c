// restart and leave over the simulated device: the mode each leaves the device
// in, and what each says when the device is not where it should be.

#include <tarnwick/flash/mode_change.h>

#include <sstream>

#include <tarnwick/flash/exit_codes.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

// Runs restart or leave against the fixture's simulated device, which starts in application mode
// unless a derived fixture passes true.
class ModeChangeTest : public FlashTest {
 protected:
  explicit ModeChangeTest(bool startInBootloader = false) : FlashTest(startInBootloader) {}

  // Runs one of the two commands and returns its exit code. The events are replaced on each call,
  // so checks made afterwards see the latest run only.
  int Change(bool leave, const FlashRequest &request) {
    std::ostringstream out;
    JsonReporter reporter(out);
    const FlashPlatform platform{lister_, setup_.hid, sleeper_};
    const int code = leave ? RunLeave(platform, request, reporter, nullptr)
                           : RunRestart(platform, request, reporter, nullptr);
    events_ = JsonLines(out.str());
    return code;
  }
};

// The two runs depend on their order: leave finds a device only because restart has put it into
// its bootloader.
TEST_F(ModeChangeTest, RestartThenLeave_TakeTheDeviceThereAndBack) {
  FlashRequest request;
  EXPECT_EQ(Change(false, request), kExitSuccess);
  EXPECT_EQ(lister_.restartRequestsSent(), 1u);
  EXPECT_EQ(setup_.device.CurrentMode(), sim::Mode::Bootloader);
  EXPECT_EQ(Result()["action"], "restart");
  EXPECT_EQ(Message(), "the device waits in its bootloader at sim:0");

  EXPECT_EQ(Change(true, request), kExitSuccess);
  EXPECT_EQ(setup_.device.CurrentMode(), sim::Mode::Application);
  EXPECT_EQ(Result()["version"], sim::demo::kOldVersion) << "its firmware is untouched";
}

// Neither command may act on a device that does not match. Leave looks for a bootloader while the
// device runs its application; restart is then pointed at sim:1, where nothing is plugged in, and
// must send no request.
TEST_F(ModeChangeTest, EachFindsNoDeviceInTheOtherMode) {
  FlashRequest request;
  EXPECT_EQ(Change(true, request), kExitNoDevice);
  EXPECT_NE(Message().find("no matching device in bootloader mode"), std::string::npos);
  EXPECT_EQ(setup_.device.CurrentMode(), sim::Mode::Application);

  request.selector.port = "sim:1";
  EXPECT_EQ(Change(false, request), kExitNoDevice) << "no device at that port";
  EXPECT_EQ(lister_.restartRequestsSent(), 0u);
}

// Starts in the bootloader with the image's first row overwritten by zeros of the same length,
// which leaves no valid application to start.
class LeaveBlankDeviceTest : public ModeChangeTest {
 protected:
  LeaveBlankDeviceTest() : ModeChangeTest(true) {
    const tools::ImageRow first = tools::CyacdRows(DemoImage()).front();
    setup_.device.SetRow(first.arrayId, first.rowNum, std::vector<uint8_t>(first.data.size()));
  }
};

// A bootloader with no valid application stays there: leave says so unless
// it was asked not to wait.
TEST_F(LeaveBlankDeviceTest, ADeviceWithoutFirmwareStaysInItsBootloader) {
  // The same device state gives two results: waiting turns the missing application into a failure,
  // while not waiting ends in success once the command is sent.
  const struct {
    bool wait;
    int code;
    const char *message;
  } cases[] = {
      {true, kExitStaysInBootloader, "its firmware did not start within 30 s"},
      {false, kExitSuccess, "Exit Bootloader sent"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.wait);
    FlashRequest request;
    request.waitForApplication = c.wait;
    EXPECT_EQ(Change(true, request), c.code);
    // Finding the text at position 0 means that the message begins with it.
    EXPECT_EQ(Message().rfind(c.message, 0), 0u) << Message();
    Settle();
    EXPECT_EQ(setup_.device.CurrentMode(), sim::Mode::Bootloader);
  }
  // Counted over both passes of the loop, since they share one device.
  EXPECT_EQ(setup_.device.PacketsReceived(), 2u) << "one Exit Bootloader per run, nothing else";
}

// --serial picks one of identical devices in either mode; one that no device
// has matches none.
TEST(SerialSelectionTest, PicksTheDeviceWithThatSerialNumberInEitherMode) {
  // A bus of its own, because the choice needs two devices that differ only in port and serial
  // number. Both start in application mode.
  sim::SimulatedBus bus;
  sim::SimulatedDevice &first = bus.Add(sim::DemoDeviceConfig());
  sim::SimulatedDevice &second = bus.Add(sim::DemoDeviceConfig());
  sim::SimulatedAppModeDevice apps(bus);
  const sim::SimulatedHidApi hid(bus);
  testing_support::YieldingSleeper sleeper;
  const FlashPlatform platform{apps, hid, sleeper};
  std::ostringstream out;
  JsonReporter reporter(out);
  FlashRequest request;
  request.selector.serial = "SIM0009";
  EXPECT_EQ(RunRestart(platform, request, reporter, nullptr), kExitNoDevice);
  // An unmatched serial must not fall back to some other device, so neither one was asked to
  // restart.
  EXPECT_EQ(apps.restartRequestsSent(), 0u);

  request.selector.serial = "SIM0001";
  EXPECT_EQ(RunRestart(platform, request, reporter, nullptr), kExitSuccess);
  EXPECT_EQ(first.CurrentMode(), sim::Mode::Application);
  EXPECT_EQ(second.CurrentMode(), sim::Mode::Bootloader);
  const std::optional<BootloaderEntry> found = FindBootloader(hid, apps, request.selector);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->port, "sim:1");
  // This serial does exist, but its device was never restarted. The bootloader at sim:1 must not
  // be returned in its place.
  request.selector.serial = "SIM0000";
  EXPECT_FALSE(FindBootloader(hid, apps, request.selector)) << "that one is in application mode";
}

}  // namespace
}  // namespace tarnwick::flash
