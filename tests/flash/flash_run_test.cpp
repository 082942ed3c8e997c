/*
 * Runs whole flash requests against a simulated device and checks the exit code, the JSON events,
 * the message and the rows the device ends up with. Each Run replaces events_, so Result() and
 * Message() speak of the latest run, while the device's contents and the restart and sleep
 * counters carry over within a test. A run can leave the device restarting, which is why several
 * tests call Settle before the next one. Wrappers placed between the run and the simulation refuse
 * opens or restarts, or raise a signal. The exit code tests at the end use hand-made failures and
 * need no device.
 */
#include <tarnwick/flash/flash_run.h>

#include <csignal>
#include <ostream>
#include <fstream>
#include <tuple>

#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/transport/forwarding_hid_api.h>

#include "flash_fixture.h"
#include "signal_at_write.h"

namespace tarnwick::flash {
namespace {

using testing_support::RefusedAppModeDevice;

// The fixture starts the device in its bootloader by default, so no restart is needed and the
// start event comes first.
TEST_F(FlashTest, Program_WritesEveryRowAndReportsStartProgressResult) {
  const std::string file = WriteImage(DemoImage());
  EXPECT_EQ(Run(Request(Action::Program, file)), kExitSuccess);
  EXPECT_TRUE(FlashHolds(DemoImage()));

  ASSERT_EQ(events_.size(), 11u);  // start, 8 rows, the wait for the application, result
  EXPECT_EQ(events_.front()["event"], "start");
  EXPECT_EQ(events_.front()["action"], "program");
  EXPECT_EQ(events_.front()["device"], "sim:0");
  EXPECT_EQ(events_.front()["rows"], 8);
  // The start event takes index 0, so the index of a progress event equals its count of rows done,
  // from 1 to 8.
  for (size_t i = 1; i <= 8; ++i) {
    EXPECT_EQ(events_[i]["event"], "progress");
    EXPECT_EQ(events_[i]["done"], i);
    EXPECT_EQ(events_[i]["total"], 8);
  }
  EXPECT_EQ(Result()["event"], "result");
  EXPECT_EQ(Result()["result"], Success);
  EXPECT_EQ(Result()["result_text"], "success");
  EXPECT_EQ(Result()["exit_code"], kExitSuccess);
}

TEST_F(FlashTest, Verify_PassesForTheProgrammedImageAndFailsForAnother) {
  const std::string file = WriteImage(DemoImage());
  ASSERT_EQ(Run(Request(Action::Program, file)), kExitSuccess);
  // Program left the device running its application: verify restarts it.
  Settle();
  EXPECT_EQ(Run(Request(Action::Verify, file, true)), kExitSuccess);
  EXPECT_EQ(Result()["action"], "verify");

  // Another seed gives different data in the same rows, so the comparison fails on contents and
  // not on layout.
  const std::string other = WriteImage(DemoImage(2), "other.cyacd");
  // The verify before this one also let the device go back to its application; it may still be
  // absent from the bus.
  Settle();
  EXPECT_EQ(Run(Request(Action::Verify, other, true)), kExitDeviceError);
  EXPECT_EQ(Result()["result"], ChecksumMismatch);
  // The first row of the other image differs: its line is the file's second. Verify ended
  // the bootload, and the device went back to its application: program must restart it.
  EXPECT_NE(Message().find("the device's row 0x0000 of array 0x00 (line 2 of " + other +
                           ") differs from the file's, the first that does. The device holds "
                           "other firmware; tarnwick-flash program --restart " +
                           other + " writes this file"),
            std::string::npos)
      << Message();
}

// The image is programmed first, so the rows are known to have held data before they are erased.
// Each is then compared with a row of the same length filled with the erased byte.
TEST_F(FlashTest, Erase_ClearsTheFilesRows) {
  const std::string file = WriteImage(DemoImage());
  ASSERT_EQ(Run(Request(Action::Program, file)), kExitSuccess);
  Settle();
  EXPECT_EQ(Run(Request(Action::Erase, file, true)), kExitSuccess);
  for (const tools::ImageRow &row : tools::CyacdRows(DemoImage())) {
    EXPECT_EQ(setup_.device.Row(row.arrayId, row.rowNum),
              std::vector<uint8_t>(row.data.size(), sim::kErasedByte));
  }
}

// The two failing runs find no device and so leave it in its bootloader, which lets the last run
// succeed without --restart.
TEST_F(FlashTest, DeviceSelector_PicksOnlyAMatchingDevice) {
  const std::string file = WriteImage(DemoImage());
  FlashRequest request = Request(Action::Program, file);
  request.selector.path = "sim:7";
  EXPECT_EQ(Run(request), kExitNoDevice);
  // The path is cleared so that the USB IDs alone decide the next two runs.
  request.selector.path.clear();
  ParseUsbIds("7c2e:001b", request.selector);  // a Tamble
  EXPECT_EQ(Run(request), kExitNoDevice);
  // The second parse must replace the IDs of the first. It also shows that upper-case digits are
  // accepted and that an application-mode ID selects a device that is now in its bootloader.
  ParseUsbIds("7C2E:0019", request.selector);  // a Lorvo, by its application-mode ID
  EXPECT_EQ(Run(request), kExitSuccess);
}

// Both overloads of Matches are held to the same table, since a port must select a device in
// either mode.
TEST(DeviceSelectorTest, Port_IgnoresCaseAndNothingElse) {
  const char *location = "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)";
  BootloaderEntry device;
  device.port = location;
  AppModeEntry app;
  app.location = location;
  // The first element names std::pair so that the list's type can be deduced for the bare braces
  // after it. The last two rows are a neighbouring port and a mere prefix, and neither may match.
  for (const auto &[given, matches] : {std::pair{location, true},
                                       {"pciroot(0)#pci(1400)#usbroot(0)#usb(2)", true},
                                       {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)", false},
                                       {"PCIROOT(0)#PCI(1400)#USBROOT(0)", false}}) {
    DeviceSelector selector;
    selector.port = given;
    EXPECT_EQ(Matches(selector, device), matches) << given;
    EXPECT_EQ(Matches(selector, app), matches) << given;
  }
}

TEST(DeviceSelectorTest, ParseUsbIds_RefusesAnythingButTwoHexNumbers) {
  // The list covers a missing half, a missing colon, non-hex letters and a third part. 1001a is
  // valid hex but exceeds the 16 bits of a USB ID.
  for (const char *bad : {"", "7c2e", "7c2e:", ":001a", "7c2e:1001a", "xyz:001a", "7c2e:001a:1"}) {
    DeviceSelector selector;
    EXPECT_THROW(ParseUsbIds(bad, selector), std::invalid_argument) << bad;
  }
}

// Starts the device in its application, where a run can reach the bootloader only through a
// restart.
class FlashFromApplicationModeTest : public FlashTest {
 protected:
  FlashFromApplicationModeTest() : FlashTest(false) {}
};

// The first run lacks --restart and must only advise it. The second repeats the request with the
// flag, and the counter shows that exactly one restart was sent in all.
TEST_F(FlashFromApplicationModeTest, Restart_BringsTheDeviceIntoItsBootloaderFirst) {
  const std::string file = WriteImage(DemoImage());
  EXPECT_EQ(Run(Request(Action::Program, file)), kExitNoDevice);
  EXPECT_EQ(lister_.restartRequestsSent(), 0u);
  EXPECT_NE(Message().find("the Lorvo at sim:0 is in application mode. Add --restart to restart it "
                           "into its bootloader first: tarnwick-flash program --restart " +
                           file),
            std::string::npos)
      << Message();

  EXPECT_EQ(Run(Request(Action::Program, file, true)), kExitSuccess);
  EXPECT_EQ(lister_.restartRequestsSent(), 1u);
  // The device is gone for a while after the restart, so the run must have waited at least once
  // for its bootloader.
  EXPECT_GT(sleeper_.sleeps, 0);
  EXPECT_TRUE(FlashHolds(DemoImage()));
  // The restart is announced before programming begins, so a note precedes the start event here.
  EXPECT_EQ(events_.front()["event"], "note");
}

// Refuses the first restarts, as libusb does until udev has set a new node's permissions.
class LateRestarts final : public testing_support::SplitAppModeDevice {
 public:
  LateRestarts(AppModeDevice &inner, int refusals) : SplitAppModeDevice(inner), left_(refusals) {}
  // A refused call does not reach the inner device, so restartRequestsSent() counts only the one
  // that gets through. Everything else is left to the base class.
  RestartOutcome RestartAt(const std::string &location) override {
    if (left_ == 0) return SplitAppModeDevice::RestartAt(location);
    --left_;
    return RestartOutcome::NoPermission;
  }

 private:
  int left_;
};

TEST_F(FlashFromApplicationModeTest, Restart_OfADeviceThatOpensOnlyAfterAMomentIsSent) {
  // Nine refusals are the most a run survives: the tenth and last try is sent.
  LateRestarts late(lister_, 9);
  appLister_ = &late;
  EXPECT_EQ(Run(Request(Action::Program, WriteImage(DemoImage()), true)), kExitSuccess);
  EXPECT_EQ(lister_.restartRequestsSent(), 1u);
  // One refusal more uses up all ten tries, and the run must end with the permission message.
  LateRestarts never(lister_, 10);
  appLister_ = &never;
  EXPECT_EQ(Run(Request(Action::Verify, WriteImage(DemoImage()), true)), kExitNoDevice)
      << "ten tries at most";
  EXPECT_NE(Message().find("may not open the device"), std::string::npos) << Message();
}

// --restart is given and a device is present, but its IDs do not match the selector. The selector
// must be applied before a restart is sent, or the wrong device would be thrown out of its
// application.
TEST_F(FlashFromApplicationModeTest, Restart_OfADeviceOfAnotherModelIsNotSent) {
  FlashRequest request = Request(Action::Program, WriteImage(DemoImage()), true);
  ParseUsbIds("7c2e:0026", request.selector);  // a Kestrin
  EXPECT_EQ(Run(request), kExitNoDevice);
  EXPECT_EQ(lister_.restartRequestsSent(), 0u);
  EXPECT_EQ(setup_.appDevice.restartRequestsSent(), 0u);
}

// Where the platform cannot restart one device by its place, the search's
// device is restarted, and only a bootloader that was not there before is taken.
TEST_F(FlashFromApplicationModeTest, Restart_WithoutPlacesTakesOnlyANewBootloader) {
  PlacelessLister placeless(lister_);
  appLister_ = &placeless;
  const std::string file = WriteImage(DemoImage());
  EXPECT_EQ(Run(Request(Action::Program, file, true)), kExitSuccess);
  // lister_ refers to this same object, so the counter also covers a restart sent through the
  // opened device.
  EXPECT_EQ(setup_.appDevice.restartRequestsSent(), 1u);
  EXPECT_TRUE(FlashHolds(DemoImage()));
  FlashRequest atPort = Request(Action::Program, file, true);
  // The lister cannot give a location, so a port in the selector cannot be honoured; the run must
  // fail rather than take whichever device it finds.
  atPort.selector.port = "sim:0";
  EXPECT_EQ(Run(atPort), kExitNoDevice) << "a port that the platform cannot aim at";
  // The fixture outlives the local lister, so the pointer is cleared before it would dangle.
  appLister_ = nullptr;
}

// Each refusal of the search must reach the user as its own advice, although the exit code is the
// same for all three.
TEST_F(FlashFromApplicationModeTest, Restart_OfARefusedDeviceSaysWhyItWasRefused) {
  const struct {
    SearchRefusal refusal;
    const char *words;
  } cases[] = {
      {SearchRefusal::None, "no matching device in bootloader or application mode"},
      {SearchRefusal::NoPermission, "install the udev rule"},
      {SearchRefusal::InUse, "another program is using the device"},
  };
  const std::string file = WriteImage(DemoImage());
  // With a lister that cannot restart by place, the run has to go through appDevice_, which is
  // where the refusal is simulated.
  PlacelessLister placeless(lister_);
  appLister_ = &placeless;
  for (const auto &c : cases) {
    // A new device for each case starts its request counter at zero.
    RefusedAppModeDevice device(c.refusal);
    appDevice_ = &device;
    EXPECT_EQ(Run(Request(Action::Program, file, true)), kExitNoDevice);
    EXPECT_NE(Result()["message"].get<std::string>().find(c.words), std::string::npos)
        << Result()["message"];
    EXPECT_EQ(device.restartRequests, 0) << "restart sent to a device not open";
  }
  appDevice_ = nullptr;
  appLister_ = nullptr;
}

// One row of the exit code table. The fault is kept as text, a kind and a count, and is decoded by
// the test body.
struct ExitCodeCase {
  const char *name;
  bool badFile;
  const char *path;  // --path; "" for any
  // "read@N", "status@N" (row out of range), "unknown@N" (a status without a name), "garble@N"
  // or "" for none.
  const char *fault;
  int exitCode;
  std::vector<const char *> says;  // parts of the message, "FILE" standing for the file
};
// GoogleTest finds this function through the type's namespace and prints the name in failures;
// without it, it would dump the bytes of the struct.
void PrintTo(const ExitCodeCase &c, std::ostream *out) { *out << c.name; }

// The device starts in its bootloader, which the cases rely on because their requests do not ask
// for a restart.
class FlashExitCodeTest : public FlashTest, public ::testing::WithParamInterface<ExitCodeCase> {};

TEST_P(FlashExitCodeTest, EndsWithTheCodeForWhatFailed) {
  const ExitCodeCase &c = GetParam();
  tools::CyacdOptions image = DemoImage();
  if (c.badFile) image.faults.missingColonRow = 5;
  FlashRequest request = Request(Action::Program, WriteImage(image));
  request.selector.path = c.path;
  const std::string fault = c.fault;
  if (!fault.empty()) {
    // For "status@3" the text after the @ is "3", so n is 3. An empty fault must be skipped:
    // std::stoul throws when given no digits.
    const uint32_t n = static_cast<uint32_t>(std::stoul(fault.substr(fault.find('@') + 1)));
    if (fault.starts_with("read")) setup_.device.FailNthRead(n);
    if (fault.starts_with("status")) setup_.device.AnswerStatusToNthPacket(n, sim::kStatusBadRow);
    if (fault.starts_with("unknown")) setup_.device.AnswerStatusToNthPacket(n, 0x03);
    if (fault.starts_with("garble")) setup_.device.GarbleNthResponse(n, sim::Garble::EndByte);
  }
  EXPECT_EQ(Run(request), c.exitCode);
  // The code in the result event must agree with the one the process would return.
  EXPECT_EQ(Result()["exit_code"], c.exitCode);
  if (c.badFile) {
    // The whole file must be checked before the first packet, or a bad line would be found with
    // the flash half written.
    EXPECT_EQ(setup_.device.PacketsReceived(), 0u);
  }
  // The part is copied, so putting the real path in place of FILE leaves the shared table as it
  // is. Only the first FILE in a part is replaced.
  for (std::string part : c.says) {
    if (const size_t at = part.find("FILE"); at != std::string::npos) {
      part.replace(at, 4, request.file);
    }
    EXPECT_NE(Message().find(part), std::string::npos) << Message() << "\nlacks: " << part;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlashExitCodeTest,
    ::testing::Values(
        ExitCodeCase{"BadFile", true, "", "", kExitBadFile, {"line 7"}},
        ExitCodeCase{"NoDevice",
                     false,
                     "sim:9",
                     "",
                     kExitNoDevice,
                     {"no matching device in bootloader mode. Plug in the device"}},
        // Packet 3 is the first row's Send Data or Program Row.
        ExitCodeCase{"DeviceError",
                     false,
                     "",
                     "status@3",
                     kExitDeviceError,
                     {"the device refused row 0x0000 of array 0x00 (line 2 of FILE) with status "
                      "0x15, row out of range: the row lies outside the device's flash array",
                      // Refused at its first row, the device holds what it had; it may
                      // have left for its application.
                      ". Nothing was written, and where the device is now is not known; "
                      "tarnwick-flash program --restart FILE tries again"}},
        ExitCodeCase{"StatusUnknown",
                     false,
                     "",
                     "unknown@1",
                     kExitDeviceError,
                     {"the device refused the request with status 0x03 (a status this program "
                      "does not know)"}},
        ExitCodeCase{"GarbledAnswer",
                     false,
                     "",
                     "garble@3",
                     kExitDeviceError,
                     {"the device's answer at row 0x0000 of array 0x00 (line 2 of FILE) was "
                      "garbled"}},
        ExitCodeCase{"CommunicationFailure",
                     false,
                     "",
                     "read@2",
                     kExitCommunication,
                     {"the USB link to the device failed", "finishes the update"}}),
    [](const auto &test) { return std::string(test.param.name); });

// Refuses the first opens, as hidraw does until udev has set a new node's permissions.
class RefusedOpens final : public ForwardingHidApi {
 public:
  // The inner API is only wrapped, so the simulated device behind it works normally once the
  // refusals are used up.
  RefusedOpens(const HidApi &inner, int refusals) : ForwardingHidApi(inner), left_(refusals) {}
  hid_device *OpenPath(const char *path) const override {
    if (left_ > 0) {
      --left_;
      // A null handle is how hidapi reports a failed open.
      return nullptr;
    }
    return ForwardingHidApi::OpenPath(path);
  }

 private:
  // Mutable because OpenPath is const in the interface, yet each refusal has to be counted.
  mutable int left_;
};

TEST_F(FlashTest, Verify_OfADeviceThatNeverOpensFailsAfterTenTriesAndOfOneThatOpensLateRuns) {
  const std::string file = WriteImage(DemoImage());
  // Far more refusals than the run has tries, so it can never open the device.
  const RefusedOpens never(setup_.hid, 1000);
  EXPECT_EQ(Run(Request(Action::Verify, file), &never), kExitNoDevice);
  EXPECT_EQ(sleeper_.sleeps, 9) << "ten tries a period apart";
  EXPECT_NE(Message().find("Error opening HID device sim:0. Unplug the device"), std::string::npos)
      << Message();
  // Two refusals cost two waits and the third try opens. The sleeper is shared by both runs, so
  // the total becomes 9 + 2 = 11.
  const RefusedOpens late(setup_.hid, 2);
  // A mismatch can be found only by talking to the device, so this code proves that the late open
  // worked.
  EXPECT_EQ(Run(Request(Action::Verify, file), &late), kExitDeviceError)
      << "it holds another image";
  EXPECT_EQ(sleeper_.sleeps, 9 + 2);
}

// Cut at a line break, the file passes its check; only the device's application checksum fails.
TEST_F(FlashTest, Program_OfAFileCutShortSaysItMayBeIncomplete) {
  std::string text = tools::CyacdText(DemoImage());
  // The search starts before the final newline and finds the one that ends the line above. In
  // "a\nb\n" it starts at index 2, finds index 1 and leaves "a\n", so exactly the last row is gone
  // and the text still ends in a line break.
  text.erase(text.rfind('\n', text.size() - 2) + 1);
  const std::string file = (temp_.path() / "cut.cyacd").string();
  // The temporary stream is closed at the end of this statement, so the file is complete on disk
  // before the run reads it. Binary mode keeps the line ends unchanged.
  std::ofstream(file, std::ios::binary) << text;
  EXPECT_EQ(Run(Request(Action::Program, file)), kExitDeviceError);
  EXPECT_EQ(Result()["result"], ChecksumMismatch);
  EXPECT_NE(Message().find("the file may be incomplete (tarnwick-flash info shows where its rows "
                           "end). The device waits in its bootloader with part of the firmware; "
                           "program it with the complete file"),
            std::string::npos)
      << Message();
}

// The signal is raised before Run is called, so the run must notice it before it sends a packet.
// The exit code follows the shell's rule of 128 plus the signal: 128 + 2 = 130.
TEST_F(FlashTest, Interruption_BeforeTheRunLeavesTheDeviceAlone) {
  frontend::Interruption interruption;
  interruption.Raise(SIGINT);
  EXPECT_EQ(Run(Request(Action::Program, WriteImage(DemoImage())), nullptr, &interruption), 130);
  // JSON null: the bootload never began, so there is no result to report.
  EXPECT_EQ(Result()["result"], nullptr);
  EXPECT_EQ(setup_.device.PacketsReceived(), 0u);
}

TEST_F(FlashTest, Interruption_DuringTheRunAbortsTheRunnerCleanly) {
  frontend::Interruption interruption;
  // The wrapper raises the signal at the sixth write, when the device has part of the rows.
  // SIGTERM gives 128 + 15 = 143.
  const testing_support::SignalAtWrite hid(setup_.hid, interruption, SIGTERM, 6);
  EXPECT_EQ(Run(Request(Action::Program, WriteImage(DemoImage())), &hid, &interruption), 143);
  EXPECT_EQ(Result()["result"], Aborted);
  // A start, 8 rows and a result would make 10 events, so a smaller number means at least one row
  // was not reported.
  EXPECT_LT(events_.size(), 10u);  // fewer than all 8 rows
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(Message().rfind("interrupted after ", 0), 0u) << Message();
  EXPECT_NE(Message().find(" of 8 rows. The device waits in its bootloader with part of the "
                           "firmware; tarnwick-flash program "),
            std::string::npos)
      << Message();
  // The runner still ended the bootload.
  const std::vector<sim::TrafficEntry> traffic = setup_.device.Traffic();
  // at() throws if the last packet is shorter than two bytes, so a malformed one fails the test
  // instead of being read past its end.
  EXPECT_EQ(traffic.back().bytes.at(1), 0x3B);
}

// Checks that the place of a failure decides the exit code where the result alone cannot:
// DataError at the device has to give kExitDeviceError and not kExitBadFile.
TEST(ExitCodesTest, FailuresMapToTheirExitCodesByWhereTheyFailed) {
  using cybtldr::Where;
  const std::tuple<BootloadResult, Where, int> cases[] = {
      {Success, Where::None, kExitSuccess},
      {FileError, Where::File, kExitBadFile},
      {MissingRowMarker, Where::File, kExitBadFile},
      {DeviceMismatch, Where::Device, kExitDeviceError},
      {ChecksumMismatch, Where::Device, kExitDeviceError},
      // The device's garbled answer, not a file's fault, although the result is the same.
      {DataError, Where::Device, kExitDeviceError},
      {DeviceStatusFlag + 0x15, Where::Device, kExitDeviceError},
      {CommunicationErrorFlag | 1, Where::Link, kExitCommunication},
      {NoTransport, Where::Link, kExitCommunication},
  };
  for (const auto &[result, where, code] : cases) {
    cybtldr::Failure failure;
    failure.result = result;
    failure.where = where;
    // FailureOfRun must carry the place over from the runner's failure, since ExitCodeFor sees
    // nothing else of it.
    EXPECT_EQ(frontend::ExitCodeFor(FailureOfRun(failure, cybtldr::Action::Program, false, "")),
              code)
        << result;
  }
  // An aborted run gets its code from the signal, which is filled in afterwards because
  // FailureOfRun is not given one. The same failure then yields 130 or 143.
  cybtldr::Failure aborted;
  aborted.result = Aborted;
  RunFailure interrupted = FailureOfRun(aborted, cybtldr::Action::Program, false, "");
  interrupted.signal = SIGINT;
  EXPECT_EQ(frontend::ExitCodeFor(interrupted), 130);
  interrupted.signal = SIGTERM;
  EXPECT_EQ(frontend::ExitCodeFor(interrupted), 143);
}

// The code that must win stands first in two of the pairs and second in the other two, so the
// order of the arguments cannot matter.
TEST(ExitCodesTest, WorstPrefersAnInterruptionThenTheHighest) {
  EXPECT_EQ(WorstExitCode(0, 4), 4);
  EXPECT_EQ(WorstExitCode(5, 2), 5);
  EXPECT_EQ(WorstExitCode(130, 5), 130);
  EXPECT_EQ(WorstExitCode(3, 143), 143);
}

}  // namespace
}  // namespace tarnwick::flash
