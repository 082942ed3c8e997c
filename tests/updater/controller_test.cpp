// The controller with real threads over the simulated platform; the test
// thread plays the UI thread.

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <tarnwick/sim/bus_sleeper.h>
#include <tarnwick/sim/simulated_app_mode_device.h>
#include <tarnwick/sim/simulated_hid_api.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/tools/cyacd_writer.h>
#include <tarnwick/updater/controller.h>
#include <tarnwick/updater/texts.h>
#include <tarnwick/updater/worker_context.h>

#include <gtest/gtest.h>

#include "temp_file.h"
#include "test_doubles.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using tarnwick::testing::TempFolder;
using testing_support::Answer;
using testing_support::RecordingUi;
using testing_support::RefusedAppModeDevice;
using testing_support::YieldingSleeper;

#ifdef _WIN32
constexpr const char *kInstall =
    "Please install the update driver, then plug in Kestrin, Lorvo or Tamble.";
#else
constexpr const char *kInstall = "Plug in Kestrin, Lorvo or Tamble.";
#endif
constexpr uint32_t kRows = 16;

// Describes one array with ID 0 and rows 0 to 15, all else at the writer's defaults. The data
// depends on the options alone, so a test can call CyacdRows with the same image later and compare
// it with the device's flash.
tools::CyacdOptions DemoImage(uint16_t version) {
  tools::CyacdOptions options;
  options.arrays = {tools::FlashArray{0, 0, kRows}};
  options.appVersion = version;
  return options;
}

class ControllerTest : public ::testing::Test {
 protected:
  void WriteFirmware(uint16_t version) {
    // The file name is the one the controller looks for in its folder when it meets the simulated
    // device.
    tools::WriteCyacd(DemoImage(version), folder.path() / "Lorvo.cyacd");
  }

  using HidOverBus = std::function<std::unique_ptr<HidApi>(sim::SimulatedBus &)>;

  // hidOverBus, when given, makes the hidapi the controller uses in place of the setup's.
  void Make(Answer answer, sim::SimulatedSetupOptions options = {}, HidOverBus hidOverBus = {}) {
    setup = std::make_unique<sim::SimulatedSetup>(options);
    hid = hidOverBus ? hidOverBus(setup->bus) : nullptr;
    ui = std::make_unique<RecordingUi>(answer);
    controller =
        std::make_unique<Controller>(Platform{setup->appDevice, hid != nullptr ? *hid : setup->hid,
                                              sleeper, folder.withSeparator(), CountingOpener()},
                                     *ui);
    controller->Start();
  }

  // Reads firmware files as the program does, counting the reads.
  FirmwareStore::Opener CountingOpener() {
    return [this](const std::string &path, cybtldr::Failure *failure) {
      ++firmwareReads;
      return cybtldr::Image::Load(path, failure);
    };
  }

  // Paints after every change until the predicate holds; returns the last view.
  PaintView PaintUntil(const std::function<bool()> &done) {
    for (;;) {
      const int seen = ui->invalidations();
      const int asked = ui->questions();
      controller->StartDueWorkers();
      PaintView view = controller->Paint();
      if (done()) return view;
      if (!ui->WaitBeyond(seen, asked)) {
        ADD_FAILURE() << "nothing changed; last line: " << view.line;
        return view;
      }
    }
  }
  PaintView PaintUntilOutcome() {
    PaintUntil([this] { return controller->outcome() != Outcome::Running; });
    // The outcome may have been decided after that paint: paint once more to show it.
    return controller->Paint();
  }

  TempFolder folder{"tarnwick-updater"};
  std::atomic<int> firmwareReads{0};
  YieldingSleeper sleeper;
  std::unique_ptr<sim::SimulatedSetup> setup;
  std::unique_ptr<HidApi> hid;
  std::unique_ptr<RecordingUi> ui;
  std::unique_ptr<Controller> controller;  // declared last: stops its threads first
};

TEST_F(ControllerTest, OkUpdatesTheDeviceAndShowsItsNewVersion) {
  WriteFirmware(0x0303);
  Make(Answer::Ok);
  EXPECT_EQ(PaintUntilOutcome().line, "Device with version 7.7.1 is up to date!");
  EXPECT_EQ(controller->outcome(), Outcome::Updated);
  EXPECT_EQ(ui->questions(), 1);
  EXPECT_EQ(setup->appDevice.restartRequestsSent(), 1u);
  // The question's check and the job use the same bytes, read once.
  EXPECT_EQ(firmwareReads, 1);
  const ProgressView progress = controller->progress();
  EXPECT_EQ(progress.rowsDone, static_cast<int32_t>(kRows));
  EXPECT_EQ(progress.rowsTotal, static_cast<int32_t>(kRows));
  const auto rows = tools::CyacdRows(DemoImage(0x0303));
  EXPECT_EQ(setup->device.Row(0, 5), rows[5].data);
  controller->StopWorkers();
  controller->StopWorkers();  // the second run joins nothing
}

// Counts the fixed sleeps the threads ask of a sleeper that hears of arrivals.
class CountingSleeper final : public Sleeper {
 public:
  explicit CountingSleeper(Sleeper &inner) : inner_(inner) {}
  // Counts these calls alone. Waits for devices are passed on uncounted, because they are what the
  // controller should use when arrivals can be heard.
  void Sleep(std::chrono::milliseconds duration) override {
    ++sleeps;
    inner_.Sleep(duration);
  }
  std::chrono::milliseconds WaitForDevices(DeviceWait kind, std::chrono::milliseconds period,
                                           std::chrono::milliseconds atMost) override {
    return inner_.WaitForDevices(kind, period, atMost);
  }
  void Wake() override { inner_.Wake(); }
  std::atomic<int> sleeps{0};

 private:
  Sleeper &inner_;
};

// Every wait ends on a change of the bus (a restart) or a Wake, never on time:
// a wakeup that got lost would hang the update.
TEST_F(ControllerTest, WhereArrivalsAreHeardOfAnUpdateNeverPolls) {
  WriteFirmware(0x0303);
  sim::SimulatedBus bus;
  sim::DeviceConfig config = sim::DemoDeviceConfig();
  config.absentEnumerations = 0;
  sim::SimulatedDevice &device = bus.Add(config);
  sim::SimulatedAppModeDevice appDevice(bus);
  const sim::SimulatedHidApi hidApi(bus);
  sim::BusSleeper hearing(bus);
  CountingSleeper counting(hearing);
  ui = std::make_unique<RecordingUi>(Answer::Ok);
  // Built by hand because Make would hand over the fixture's own sleeper, which does not listen to
  // the bus.
  controller = std::make_unique<Controller>(
      Platform{appDevice, hidApi, counting, folder.withSeparator()}, *ui);
  controller->Start();
  EXPECT_EQ(PaintUntilOutcome().line, "Device with version 7.7.1 is up to date!");
  controller->StopWorkers();
  // A single fixed sleep would mean that some thread still polls.
  EXPECT_EQ(counting.sleeps, 0);
  EXPECT_EQ(device.ApplicationVersion(), 0x0303);
  controller.reset();  // it uses the bus and the sleeper, which live in this test only
}

TEST_F(ControllerTest, CurrentVersionNeedsNoPrompt) {
  // 0x00C9 is 201 and so reads as 2.0.1, which counts as current. No firmware file is written, so
  // the test also shows that none is needed here.
  Make(Answer::Ok, {.appVersion = 0x00C9});
  EXPECT_EQ(PaintUntilOutcome().line, "Device with version 2.0.1 is up to date!");
  EXPECT_EQ(controller->outcome(), Outcome::UpToDate);
  EXPECT_EQ(ui->questions(), 0);
}

TEST_F(ControllerTest, CancelChangesNothingAndIsNotAskedAgain) {
  WriteFirmware(0x0303);
  Make(Answer::Cancel);
  const PaintView view = PaintUntilOutcome();
  EXPECT_EQ(view.line, texts::kPostponed);
  EXPECT_EQ(view.kind, ViewKind::Postponed);
  EXPECT_EQ(controller->outcome(), Outcome::Declined);
  for (int i = 0; i < 3; ++i) {
    controller->StartDueWorkers();
    EXPECT_EQ(controller->Paint().kind, ViewKind::Postponed);
  }
  controller->StopWorkers();
  EXPECT_EQ(ui->questions(), 1);
  EXPECT_EQ(setup->appDevice.restartRequestsSent(), 0u);
  EXPECT_EQ(setup->device.CurrentMode(), sim::Mode::Application);
}

TEST_F(ControllerTest, VersionOutsideTheCurrentSetAfterTheUpdateKeepsTheUpdatingLine) {
  // 0x0304 is 772, a version the controller does not count as current. The flash itself succeeds,
  // and it is the search afterwards that finds the device still outdated.
  WriteFirmware(0x0304);
  Make(Answer::Ok);
  const PaintView view = PaintUntilOutcome();
  EXPECT_EQ(view.line, "Updating device...");
  // The bar stays at its end beside the line.
  EXPECT_EQ(view.kind, ViewKind::Updating);
  EXPECT_TRUE(view.ShowsProgress());
  EXPECT_EQ(view.progress.rowsDone, static_cast<int32_t>(kRows));
  EXPECT_EQ(controller->outcome(), Outcome::StillOutdated);
  EXPECT_EQ(setup->device.ApplicationVersion(), 0x0304);
}

TEST_F(ControllerTest, DeviceInBootloaderAtStartIsUpdatedWithoutAPrompt) {
  WriteFirmware(0x0303);
  // A device already in its bootloader has no running application to lose, and the update goes
  // ahead without asking.
  Make(Answer::Ok, {.startInBootloader = true});
  EXPECT_EQ(PaintUntilOutcome().line, "Device with version 7.7.1 is up to date!");
  EXPECT_EQ(controller->outcome(), Outcome::Updated);
  EXPECT_EQ(ui->questions(), 0);
}

TEST_F(ControllerTest, MissingFirmwareFileIsNamedOnTheStatusLine) {
  Make(Answer::Ok, {.startInBootloader = true});
  ::testing::internal::CaptureStderr();
  const std::string line = PaintUntilOutcome().line;
  controller->StopWorkers();  // the device stays in its bootloader: the stop must not wait for it
  const std::string expected = "Could not open file: " + folder.withSeparator() + "Lorvo.cyacd";
  // The line names every folder searched and where the file goes; the detail has the
  // system's reason.
  EXPECT_EQ(line.find("Firmware update failed: Could not open file: Lorvo.cyacd, which is in none "
                      "of " +
                      folder.withSeparator()),
            0u)
      << line;
#ifndef _WIN32
  EXPECT_NE(line.find(", /etc/tarnwick/firmware/, "), std::string::npos) << line;
  EXPECT_NE(line.find(". Put the vendor's Lorvo.cyacd into "), std::string::npos) << line;
#endif
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            expected + ": the file cannot be opened: No such file or directory\n");
  EXPECT_EQ(controller->outcome(), Outcome::Failed);
}

TEST_F(ControllerTest, BadFirmwareFileFailsBeforeTheDeviceIsRestarted) {
  tools::CyacdOptions image = DemoImage(0x0303);
  image.faults.badChecksumRow = kRows - 1;
  tools::WriteCyacd(image, folder.path() / "Lorvo.cyacd");
  Make(Answer::Ok);
  ::testing::internal::CaptureStderr();
  const std::string line = PaintUntilOutcome().line;
  controller->StopWorkers();
  const std::string expected = folder.withSeparator() + "Lorvo.cyacd line " +
                               std::to_string(kRows + 1) +
                               ": the row's checksum does not match its bytes";
  EXPECT_EQ(line, "Firmware update failed: " + expected +
                      ". Reinstall the updater to restore its firmware files.");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected + "\n");
  EXPECT_EQ(controller->outcome(), Outcome::Failed);
  // The order matters here: the file is checked first, so a bad one leaves the device running its
  // old application instead of stranding it in the bootloader.
  EXPECT_EQ(setup->appDevice.restartRequestsSent(), 0u);
  EXPECT_EQ(setup->device.CurrentMode(), sim::Mode::Application);
}

// A Lorvo that reads well but never acts on the restart request.
class DeafAppDevice final : public AppModeDevice {
 public:
  int32_t SearchAndOpen() override { return 0; }
  DescriptorRead ReadDeviceDescriptor() override {
    // The read reports success with 18 bytes, the length of a USB device descriptor, which are
    // filled in below.
    DescriptorRead read{true, 0, 18, {}};
    // 0x0302 is outdated, so the controller offers the update and gets as far as the restart
    // request.
    const auto bytes = AppDeviceDescriptor(kLorvo.appProductId, 0x0302);
    std::copy(bytes.begin(), bytes.end(), read.bytes.begin());
    return read;
  }
  void SendRestartRequest() override { ++restarts; }
  void Release() override {}
  std::atomic<int> restarts{0};
};

TEST_F(ControllerTest, BootloaderThatNeverAppearsEndsTheRunWithWhatToDo) {
  WriteFirmware(0x0303);
  // The application device is a stand-alone double, so a bus without devices means that the search
  // for a bootloader can never succeed.
  sim::SimulatedBus emptyBus;
  const sim::SimulatedHidApi noBootloader(emptyBus);
  DeafAppDevice device;
  ui = std::make_unique<RecordingUi>(Answer::Ok);
  controller = std::make_unique<Controller>(
      Platform{device, noBootloader, sleeper, folder.withSeparator()}, *ui);
  controller->Start();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(PaintUntilOutcome().line, texts::kNoBootloader);
  controller->StopWorkers();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(controller->outcome(), Outcome::Failed);
  // The request is sent once and not repeated while the controller waits.
  EXPECT_EQ(device.restarts, 1);
  // Time is the sleeper's: the poll gave up after its limit, not at once.
  EXPECT_GE(sleeper.slept, kBootloaderWaitLimit.count());
  controller.reset();  // its last stop releases the device, which lives in this test only
}

// Loses the Exit Bootloader packet: the runner still ends in success.
class ExitLosingHidApi final : public sim::SimulatedHidApi {
 public:
  using SimulatedHidApi::SimulatedHidApi;
  int Write(hid_device *device, const unsigned char *data, size_t length) const override {
    // The packet's start byte and command code may stand at offset 0 or, behind a report ID, at
    // offset 1, so both places are tried. The test on i + 1 keeps the lookahead inside short
    // writes.
    for (size_t i = 0; i + 1 < length && i < 2; ++i)
      if (data[i] == 0x01 && data[i + 1] == 0x3B) return -1;
    return SimulatedHidApi::Write(device, data, length);
  }
};

TEST_F(ControllerTest, ApplicationThatNeverStartsEndsTheRunWithWhatToDo) {
  WriteFirmware(0x0303);
  // The rows are written, but the device never hears that it should leave the bootloader. The
  // controller then waits for an application that does not come, and must end the wait with its
  // own advice.
  Make(Answer::Ok, {},
       [](sim::SimulatedBus &bus) { return std::make_unique<ExitLosingHidApi>(bus); });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(PaintUntilOutcome().line, texts::kNoApplication);
  controller->StopWorkers();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(controller->outcome(), Outcome::Failed);
  EXPECT_EQ(setup->device.CurrentMode(), sim::Mode::Bootloader);
}

class RefusingHidApi final : public sim::SimulatedHidApi {
 public:
  using SimulatedHidApi::SimulatedHidApi;
  // Sets no errno, so the controller has no cause to name and gives the general advice to plug the
  // device in again.
  hid_device *OpenPath(const char *) const override { return nullptr; }
};

TEST_F(ControllerTest, BootloaderThatCannotBeOpenedIsReportedWithoutEndingTheProcess) {
  WriteFirmware(0x0303);
  Make(Answer::Ok, {.startInBootloader = true},
       [](sim::SimulatedBus &bus) { return std::make_unique<RefusingHidApi>(bus); });
  ::testing::internal::CaptureStderr();
  const std::string line = PaintUntilOutcome().line;
  controller->StopWorkers();
  EXPECT_EQ(line,
            "Firmware update failed: Error opening HID device sim:0. Unplug the device, plug "
            "it in again and start the updater again.");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error opening HID device sim:0\n");
  EXPECT_EQ(controller->outcome(), Outcome::Failed);
}

class PermissionRefusingHidApi final : public sim::SimulatedHidApi {
 public:
  using SimulatedHidApi::SimulatedHidApi;
  hid_device *OpenPath(const char *) const override {
    // EACCES is the one difference from the refusal above, and it alone turns the advice into the
    // one about the udev rule.
    errno = EACCES;
    return nullptr;
  }
};

TEST_F(ControllerTest, BootloaderThatThisUserMayNotOpenGetsTheUdevRuleFix) {
  WriteFirmware(0x0303);
  Make(Answer::Ok, {.startInBootloader = true},
       [](sim::SimulatedBus &bus) { return std::make_unique<PermissionRefusingHidApi>(bus); });
  ::testing::internal::CaptureStderr();
  const std::string line = PaintUntilOutcome().line;
  controller->StopWorkers();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(line,
            "Firmware update failed: Error opening HID device sim:0: this user may not open "
            "it. Install the udev rule (from the package or cmake --install), then plug the "
            "device in again.");
  EXPECT_EQ(controller->outcome(), Outcome::Failed);
}

// Refuses the first open only, as a new node does before udev has set its permissions.
class LateHidApi final : public sim::SimulatedHidApi {
 public:
  using SimulatedHidApi::SimulatedHidApi;
  hid_device *OpenPath(const char *path) const override {
    // The counter is compared before it goes up, so the first call sees 0 and is refused, and
    // later calls reach the simulated device.
    if (opens_++ == 0) {
      errno = EACCES;
      return nullptr;
    }
    return SimulatedHidApi::OpenPath(path);
  }

 private:
  // Mutable because OpenPath is const, and atomic because the controller calls it from its own
  // threads.
  mutable std::atomic<int> opens_{0};
};

TEST_F(ControllerTest, BootloaderRefusedOnlyAtItsFirstOpenIsFlashed) {
  WriteFirmware(0x0303);
  Make(Answer::Ok, {.startInBootloader = true},
       [](sim::SimulatedBus &bus) { return std::make_unique<LateHidApi>(bus); });
  // A first refusal must lead to another try; reporting it at once would end the run as Failed.
  EXPECT_EQ(PaintUntilOutcome().line, "Device with version 7.7.1 is up to date!");
  EXPECT_EQ(controller->outcome(), Outcome::Updated);
}

struct FailureCase {
  const char *name;
  std::function<void(sim::SimulatedDevice &)> breakDevice;
  const char *stderrHas;
  const char *lineHas;  // the reason, in words, on the status line
};

// GoogleTest finds this function by argument lookup and prints the case's name with it, instead of
// the raw bytes of the struct.
void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.name; }

// ControllerTest is not parameterized itself, so the parameter comes in through the second base.
class FailingUpdateTest : public ControllerTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingUpdateTest, IsShownAsFailedAndNamedOnStderr) {
  WriteFirmware(0x0303);
  Make(Answer::Ok, {.startInBootloader = true});
  // The fault is set before the first Paint, which starts the polling for the bootloader. Set
  // later, it could miss the packet it is meant for.
  GetParam().breakDevice(setup->device);
  ::testing::internal::CaptureStderr();
  const PaintView view = PaintUntilOutcome();
  const std::string &line = view.line;
  controller->StopWorkers();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(view.kind, ViewKind::Failed);
  // rfind with position 0 can match at the start alone, so this is a test for a prefix.
  EXPECT_EQ(line.rfind("Firmware update failed: ", 0), 0u) << line;
  EXPECT_NE(line.find(GetParam().lineHas), std::string::npos) << line;
  EXPECT_EQ(controller->outcome(), Outcome::Failed);
  EXPECT_NE(errors.find("Firmware update failed: "), std::string::npos) << errors;
  // The two texts differ by purpose: standard error names the technical cause, and the status line
  // gives the reason in words.
  EXPECT_NE(errors.find(GetParam().stderrHas), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingUpdateTest,
    ::testing::Values(
        FailureCase{
            "SilentDevice", [](sim::SimulatedDevice &d) { d.GoSilentAtNthPacket(4); },
            "USB HID Read Failure: timed out",
            "(USB HID Read Failure: timed out after 5 s). The device waits in its bootloader with "
            "part of the firmware."},
        FailureCase{"ErrorStatus",
                    [](sim::SimulatedDevice &d) { d.AnswerStatusToCommand(0x39, 0x0A); },
                    "device status 0x0A",
                    "with status 0x0a (a status this program does not know). Nothing was written"},
        FailureCase{"WrongSiliconId",
                    [](sim::SimulatedDevice &d) { d.SetReportedSiliconId(0x12345678); },
                    "device mismatch", "the firmware file is not for this device"},
        FailureCase{"WriteFails", [](sim::SimulatedDevice &d) { d.FailNthWrite(3); },
                    "USB HID Write Failure: ", "(USB HID Write Failure: "}),
    [](const ::testing::TestParamInfo<FailureCase> &p) { return p.param.name; });

TEST(ControllerStopTest, StopDuringTheSearchDoesNotWaitForADevice) {
  sim::SimulatedBus bus;  // nothing plugged in
  sim::SimulatedAppModeDevice appDevice(bus);
  const sim::SimulatedHidApi hid(bus);
  YieldingSleeper sleeper;
  RecordingUi ui;
  {
    // The firmware folder can be empty, as no device turns up for which a file would be read.
    Controller controller({appDevice, hid, sleeper, ""}, ui);
    controller.Start();
    EXPECT_EQ(controller.Paint().line, kInstall);
    while (sleeper.sleeps < 20) std::this_thread::yield();  // both workers are searching
    controller.StopWorkers();
    EXPECT_EQ(controller.Paint().line, kInstall);
    // A stop is not a result of the update, so the outcome stays as it was.
    EXPECT_EQ(controller.outcome(), Outcome::Running);
  }
}

// The line a refused search leaves, after the monitor has searched for a while.
std::string LineAfterRefusedSearches(SearchRefusal refusal, Outcome &outcome) {
  sim::SimulatedBus bus;
  RefusedAppModeDevice appDevice(refusal);
  const sim::SimulatedHidApi hid(bus);
  YieldingSleeper sleeper;
  RecordingUi ui;
  Controller controller({appDevice, hid, sleeper, ""}, ui);
  controller.Start();
  while (sleeper.sleeps < 20) std::this_thread::yield();  // the monitor has searched
  // Painted before the stop, so it is the line a user would see while the search goes on.
  const std::string line = controller.Paint().line;
  controller.StopWorkers();
  outcome = controller.outcome();
  return line;
}

TEST(ControllerPermissionTest, PresentDeviceThatMayNotBeOpenedGetsTheUdevRuleLine) {
  Outcome outcome{};
  const std::string line = LineAfterRefusedSearches(SearchRefusal::NoPermission, outcome);
  EXPECT_EQ(line, texts::kNoPermission);
  EXPECT_NE(line.find("udev rule"), std::string::npos);
  // A refusal does not end the run. The controller keeps searching, and the line is advice rather
  // than a final result.
  EXPECT_EQ(outcome, Outcome::Running);
}

TEST(ControllerPermissionTest, DeviceAnotherProgramHoldsGetsTheInUseLine) {
  Outcome outcome{};
  EXPECT_EQ(LineAfterRefusedSearches(SearchRefusal::InUse, outcome), texts::kDeviceInUse);
  EXPECT_EQ(outcome, Outcome::Running);
}

TEST_F(ControllerTest, StopDuringThePromptDismissesItAndRestartsNothing) {
  WriteFirmware(0x0303);
  Make(Answer::WaitForDismiss);
  // Waits until the prompt is open, because a stop before that would test a different path.
  PaintUntil([this] { return ui->questions() == 1; });
  // The prompt answers nothing until it is dismissed, so a stop that merely waited for the threads
  // would hang here.
  controller->StopWorkers();
  EXPECT_TRUE(ui->dismissed());
  EXPECT_EQ(setup->appDevice.restartRequestsSent(), 0u);
  EXPECT_EQ(setup->device.CurrentMode(), sim::Mode::Application);
}

// A write that holds the update job until the stop sequence has begun.
struct UpdateGate {
  // The mutex guards held, which the writing thread sets and the test thread waits for. The write
  // counter is atomic since it goes up outside the lock.
  std::mutex mutex;
  std::condition_variable reached;
  bool held = false;
  std::atomic<int> writes{0};
  RecordingUi *ui = nullptr;
};
// Global because the hidapi double is built from the bus alone and has no other way to reach the
// test's state.
UpdateGate gate;

class GatedHidApi final : public sim::SimulatedHidApi {
 public:
  using SimulatedHidApi::SimulatedHidApi;
  int Write(hid_device *device, const unsigned char *data, size_t length) const override {
    // Testing for equality holds back one write and lets the others through. With 16 rows to send,
    // the fifth write leaves part of the update still to be done.
    if (++gate.writes == 5) {
      {
        std::lock_guard lock(gate.mutex);
        // Set under the mutex so that the test thread cannot check the flag, miss the change and
        // then sleep through the notification.
        gate.held = true;
      }
      gate.reached.notify_all();
      gate.ui->WaitForDismiss();  // the stop sequence calls it after setting its stop request
    }
    return SimulatedHidApi::Write(device, data, length);
  }
};

TEST_F(ControllerTest, StopDuringAnUpdateLetsTheJobFinishAndSkipsTheFinalSearch) {
  WriteFirmware(0x0303);
  Make(Answer::Ok, {.startInBootloader = true},
       [](sim::SimulatedBus &bus) { return std::make_unique<GatedHidApi>(bus); });
  gate.writes = 0;
  gate.held = false;
  gate.ui = ui.get();
  controller->StartDueWorkers();  // starts the poll thread
  {
    std::unique_lock lock(gate.mutex);
    gate.reached.wait(lock, [] { return gate.held; });
  }
  controller->StopWorkers();
  EXPECT_EQ(controller->progress().rowsDone, static_cast<int32_t>(kRows));
  const PaintView view = controller->Paint();
  EXPECT_EQ(view.line, "Updating device...");
  EXPECT_EQ(view.kind, ViewKind::Updating);
  EXPECT_EQ(setup->device.Row(0, kRows - 1), tools::CyacdRows(DemoImage(0x0303)).back().data);
}

// Answers the update question while another device is in the middle of its
// flash: the job's repaint request after enough packets waits there until the
// answer is given, whatever the scheduler does.
class AnswerDuringFlashUi final : public UserInterface {
 public:
  static constexpr uint64_t kMidFlash = 20;  // packets: a few rows in

  // The device whose flash the answer waits for: the one plugged in at this
  // place on the bus, watched before it is plugged in, since its flash may
  // begin and end before the test thread runs on.
  void Watch(const sim::SimulatedBus &bus, size_t index) {
    std::lock_guard lock(mutex_);
    bus_ = &bus;
    index_ = index;
  }

  void Invalidate() override {
    std::unique_lock lock(mutex_);
    ++invalidations_;
    changed_.notify_all();
    const sim::SimulatedDevice *flashing = Flashing();
    if (answered_ || flashing == nullptr || flashing->CurrentMode() != sim::Mode::Bootloader ||
        flashing->PacketsReceived() < kMidFlash) {
      return;
    }
    midFlash_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return answered_; });
  }

  bool AskUpdate(const UpdateOffer & /*offer*/) override {
    std::unique_lock lock(mutex_);
    ++questions_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return midFlash_ || dismissed_; });
    answered_ = true;
    const sim::SimulatedDevice *flashing = Flashing();
    answeredAtPacket_ = flashing != nullptr ? flashing->PacketsReceived() : 0;
    changed_.notify_all();
    return midFlash_;
  }

  void DismissQuestion() override {
    std::lock_guard lock(mutex_);
    dismissed_ = true;
    changed_.notify_all();
  }

  // Waits for a repaint request or a question after those seen; false on a hang.
  bool WaitBeyond(int seen, int questionsSeen) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60),
                             [&] { return invalidations_ > seen || questions_ > questionsSeen; });
  }
  int invalidations() {
    std::lock_guard lock(mutex_);
    return invalidations_;
  }
  int questions() {
    std::lock_guard lock(mutex_);
    return questions_;
  }
  uint64_t answeredAtPacket() {
    std::lock_guard lock(mutex_);
    return answeredAtPacket_;
  }

 private:
  const sim::SimulatedDevice *Flashing() const {
    return bus_ != nullptr ? bus_->Device(index_) : nullptr;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const sim::SimulatedBus *bus_ = nullptr;
  size_t index_ = 0;
  int invalidations_ = 0;
  int questions_ = 0;
  bool midFlash_ = false;
  bool answered_ = false;
  bool dismissed_ = false;
  uint64_t answeredAtPacket_ = 0;
};

// Two devices: A in application mode with the question open; then B, plugged
// in in its bootloader, is flashed, and the question is answered during B's
// flash. The question's file check must not disturb B's run, and A,
// restarted while B was flashed, is flashed after it.
TEST_F(ControllerTest, QuestionAnsweredDuringAnotherDevicesFlashLeavesBothUpToDate) {
  WriteFirmware(0x0303);
  sim::SimulatedBus bus;
  sim::SimulatedDevice &a = bus.Add(sim::DemoDeviceConfig());
  sim::SimulatedAppModeDevice appDevice(bus);
  const sim::SimulatedHidApi hidApi(bus);
  AnswerDuringFlashUi answering;
  // The controller uses the bus and the interface, which live in this test
  // only: it goes first, a failed assertion included.
  const struct ControllerFirst {
    std::unique_ptr<Controller> &controller;
    ~ControllerFirst() { controller.reset(); }
  } controllerFirst{controller};
  controller = std::make_unique<Controller>(
      Platform{appDevice, hidApi, sleeper, folder.withSeparator(), CountingOpener()}, answering);
  controller->Start();
  const auto paintUntil = [&](const std::function<bool()> &done) {
    for (;;) {
      const int seen = answering.invalidations();
      const int asked = answering.questions();
      controller->StartDueWorkers();
      if (done()) return true;
      if (!answering.WaitBeyond(seen, asked)) return false;
    }
  };
  ASSERT_TRUE(paintUntil([&] { return answering.questions() > 0; }));
  answering.Watch(bus, 1);
  sim::SimulatedDevice &b = bus.Add(sim::DemoDeviceConfig({.startInBootloader = true}));
  ASSERT_TRUE(paintUntil([&] { return controller->outcome() != Outcome::Running; }));
  EXPECT_EQ(controller->Paint().line, "Device with version 7.7.1 is up to date!");
  EXPECT_EQ(controller->outcome(), Outcome::Updated);
  controller->StopWorkers();

  EXPECT_GE(answering.answeredAtPacket(), AnswerDuringFlashUi::kMidFlash);
  EXPECT_EQ(appDevice.restartRequestsSent(), 1u);
  EXPECT_EQ(firmwareReads, 1);
  const auto rows = tools::CyacdRows(DemoImage(0x0303));
  for (const sim::SimulatedDevice *device : {&a, &b}) {
    for (const tools::ImageRow &row : rows) {
      EXPECT_EQ(device->Row(row.arrayId, row.rowNum), row.data) << "row " << row.rowNum;
    }
    EXPECT_EQ(device->ApplicationVersion(), 0x0303);
  }
}

}  // namespace
}  // namespace tarnwick
