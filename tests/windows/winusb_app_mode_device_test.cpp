/*
 * Tests how WinUsbAppModeDevice searches for a device, opens it, reads its descriptor, sends the
 * restart request and lets go. The first three tests use its default API with no device attached.
 * The others put it over a SimulatedWindowsUsbApi on a SimulatedBus, where devices are plugged in
 * and chosen calls are made to fail. Handles made and released are compared for a final balance
 * only after a release, the destructor or a search that found nothing, since an open device
 * rightly holds a file and an interface.
 */
#include "tarnwick/windows/winusb_app_mode_device.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/sim/simulated_bus.h>

#include "simulated_windows_usb_api.h"

namespace tarnwick::windows {
namespace {

// No supported device is attached where these run (Wine has no USB devices);
// Wine's WinUSB aborts the process on any call but WinUsb_Free, so these also
// show that nothing reaches WinUSB without an opened device.

TEST(WinUsbAppModeDevice, FindsNothingWithoutADevice) {
  WinUsbAppModeDevice device;
  EXPECT_EQ(device.SearchAndOpen(), kNoDeviceFound);
}

TEST(WinUsbAppModeDevice, DescriptorReadWithoutADeviceFailsLikeWinUsb) {
  WinUsbAppModeDevice device;
  // The result is ignored because only the state it leaves matters: a failed search must leave no
  // handle for the read to use.
  device.SearchAndOpen();
  const DescriptorRead read = device.ReadDeviceDescriptor();
  EXPECT_FALSE(read.callSucceeded);
  EXPECT_EQ(read.lastError, ERROR_INVALID_HANDLE);
  EXPECT_EQ(read.lengthReceived, 0u);
}

TEST(WinUsbAppModeDevice, RestartAndReleaseWithoutADeviceDoNothing) {
  WinUsbAppModeDevice device;
  device.SendRestartRequest();
  device.Release();
  // Releasing twice must be harmless, as the destructor may follow an explicit release. The read
  // below shows that the object still holds no device.
  device.Release();
  EXPECT_EQ(device.ReadDeviceDescriptor().lastError, ERROR_INVALID_HANDLE);
}

// The device class over the simulated bus, through the same calls it makes on Windows.
class WinUsbOverSimulatedBus : public ::testing::Test {
 protected:
  // Both product IDs come from the same model because a device is listed under another ID while it
  // is in its bootloader. The device lives in bus_, and its index there is its plug order.
  sim::SimulatedDevice &Plug(uint16_t version = 0x0302, OstrelModel model = kLorvo,
                             bool inBootloader = false) {
    sim::DeviceConfig config;
    config.appProductId = model.appProductId;
    config.bootloaderProductId = model.bootloaderProductId;
    config.appVersion = version;
    config.startInBootloader = inBootloader;
    return bus_.Add(config);
  }

  // Every list, file and WinUSB interface made has been released, once.
  void ExpectEverythingReleased() const {
    const SimulatedWindowsUsbApi::Counts c = api_.counts();
    EXPECT_EQ(c.listsMade, c.listsDestroyed);
    EXPECT_EQ(c.filesOpened, c.filesClosed);
    EXPECT_EQ(c.interfacesMade, c.interfacesFreed);
    // Equal totals alone would not reveal a handle released twice, as such a release is counted
    // here instead.
    EXPECT_EQ(c.unknownHandles, 0);
  }

  // Declared before api_, which keeps a reference to it, so that it is destroyed after api_.
  sim::SimulatedBus bus_;
  SimulatedWindowsUsbApi api_{bus_};
};

TEST_F(WinUsbOverSimulatedBus, ReadsTheDescriptorAndSendsTheRestartRequestByteForByte) {
  sim::SimulatedDevice &device = Plug(0x0302, kTamble);
  {
    WinUsbAppModeDevice app(api_);
    ASSERT_EQ(app.SearchAndOpen(), 0);
    const DescriptorRead read = app.ReadDeviceDescriptor();
    EXPECT_TRUE(read.callSucceeded);
    EXPECT_EQ(read.lengthReceived, 18u);
    EXPECT_EQ(read.bytes, AppDeviceDescriptor(kTamble.appProductId, 0x0302));
    app.SendRestartRequest();
    app.Release();
    app.SendRestartRequest();  // released: nothing more is sent
  }
  // In a USB setup packet 0x40 marks a vendor request to the device, 0x33 is the request number,
  // and value, index and length are zero. A single entry also proves that the request after
  // Release went nowhere.
  const std::vector<std::array<uint8_t, 8>> restartOnly{{0x40, 0x33, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(api_.controlTransfers(), restartOnly);
  EXPECT_EQ(device.Generation(), 1u);  // the device acted on it: it restarted
  ExpectEverythingReleased();
}

TEST_F(WinUsbOverSimulatedBus, LeavesADeviceInItsBootloaderAloneAndFindsTheNextInPlugOrder) {
  Plug(0x0302, kLorvo, /*inBootloader=*/true);  // listed by SetupAPI, but as 7c2e:001a
  // Another model and version than the first, so that the descriptor tells which of the two was
  // opened.
  Plug(0x0201, kKestrin);
  WinUsbAppModeDevice app(api_);
  ASSERT_EQ(app.SearchAndOpen(), 0);
  EXPECT_EQ(app.ReadDeviceDescriptor().bytes, AppDeviceDescriptor(kKestrin.appProductId, 0x0201));
  app.Release();
  ExpectEverythingReleased();
}

TEST_F(WinUsbOverSimulatedBus, ReleasesTheOpenDeviceBeforeSearchingAgainAndOnDestruction) {
  Plug();
  {
    WinUsbAppModeDevice app(api_);
    ASSERT_EQ(app.SearchAndOpen(), 0);
    ASSERT_EQ(app.SearchAndOpen(), 0);
    // Two opens and one close: the second search gave up the first handle. The one still open is
    // left to the destructor at the end of this block.
    EXPECT_EQ(api_.counts().filesOpened, 2);
    EXPECT_EQ(api_.counts().filesClosed, 1);
  }
  ExpectEverythingReleased();
}

using Call = SimulatedWindowsUsbApi::Call;

// The arguments of one Fail call, kept as data so that a case can combine several; device is a bus
// index.
struct Fault {
  Call call;
  DWORD error;
  size_t device;
};

// One row of the search table. The status is 0 when a device was opened, and otherwise
// kNoDeviceFound, kDevicePathTooLong or the HRESULT of the call that failed.
struct SearchCase {
  const char *name;
  size_t devices;  // device i is kOstrelModels[i], so its descriptor names it
  std::vector<Fault> faults;
  std::vector<std::pair<size_t, std::wstring>> paths;  // in place of the usual path
  int32_t status;
  SearchRefusal refusal;
  int opened;  // the device that was opened, or -1
};

// The usual path in capitals, which the search must still match by vendor and product ID.
std::wstring UpperCasePath(size_t device) {
  std::wstring path = SimulatedWindowsUsbApi::PathOf(kOstrelModels[device].appProductId, device);
  for (wchar_t &c : path) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return path;
}

// The usual beginning keeps the path a match, while the 260 characters added fill MAX_PATH by
// themselves.
std::wstring LongPath(size_t device) {
  return SimulatedWindowsUsbApi::PathOf(kOstrelModels[device].appProductId, device) +
         std::wstring(260, L'x');
}

// Win32 codes 5, 31 and 50 as HRESULTs. They are negative as signed values, so none can be
// mistaken for the 0 of an opened device.
constexpr int32_t kAccessDenied = static_cast<int32_t>(0x80070005u);
constexpr int32_t kGenFailure = static_cast<int32_t>(0x8007001Fu);  // a failure without a code
constexpr int32_t kNotSupported = static_cast<int32_t>(0x80070032u);

// A device whose path cannot be read is passed over without a trace in the status, while a path
// too long, a failed open or a failed initialize is reported if no later device opens. A failing
// enumeration ends the search even with a second device present. In
// FirstOnAnotherDriverThirdOpens, device 0 is opened and closed again, device 1 drops out at its
// detail size and device 2 opens: two files opened, one closed.
TEST_F(WinUsbOverSimulatedBus, SearchTriesEachMatchingDeviceInTurnAndReleasesTheRest) {
  const SearchCase cases[] = {
      {"UpperCasePath", 1, {}, {{0, UpperCasePath(0)}}, 0, SearchRefusal::None, 0},
      {"OtherVendor",
       1,
       {},
       {{0, L"\\\\?\\usb#vid_1234&pid_0019#sim0#{guid}"}},
       kNoDeviceFound,
       SearchRefusal::None,
       -1},
      {"NoListFromSetupApi",
       1,
       {{Call::GetClassDevs, ERROR_GEN_FAILURE, 0}},
       {},
       kNoDeviceFound,
       SearchRefusal::None,
       -1},
      {"EnumerationFails",
       2,
       {{Call::EnumDeviceInterfaces, ERROR_INVALID_DATA, 0}},
       {},
       kNoDeviceFound,
       SearchRefusal::None,
       -1},
      {"DetailSizingFailsForTheFirst",
       2,
       {{Call::DetailSize, ERROR_INVALID_DATA, 0}},
       {},
       0,
       SearchRefusal::None,
       1},
      {"DetailFailsForTheOnlyOne",
       1,
       {{Call::Detail, ERROR_INVALID_USER_BUFFER, 0}},
       {},
       kNoDeviceFound,
       SearchRefusal::None,
       -1},
      {"PathTooLongForTheFirst", 2, {}, {{0, LongPath(0)}}, 0, SearchRefusal::None, 1},
      {"PathTooLongForTheOnlyOne",
       1,
       {},
       {{0, LongPath(0)}},
       kDevicePathTooLong,
       SearchRefusal::None,
       -1},
      {"HeldByAnotherProgram",
       1,
       {{Call::CreateDeviceFile, ERROR_ACCESS_DENIED, 0}},
       {},
       kAccessDenied,
       SearchRefusal::InUse,
       -1},
      {"FirstHeldSecondOpens",
       2,
       {{Call::CreateDeviceFile, ERROR_ACCESS_DENIED, 0}},
       {},
       0,
       SearchRefusal::None,
       1},
      {"FirstHeldSecondOnAnotherDriver",
       2,
       {{Call::CreateDeviceFile, ERROR_ACCESS_DENIED, 0},
        {Call::WinUsbInitialize, ERROR_NOT_SUPPORTED, 1}},
       {},
       kAccessDenied,
       SearchRefusal::InUse,
       -1},
      {"OpenFailsWithoutACode",
       1,
       {{Call::CreateDeviceFile, 0, 0}},
       {},
       kGenFailure,
       SearchRefusal::None,
       -1},
      {"AnotherDriver",
       1,
       {{Call::WinUsbInitialize, ERROR_NOT_SUPPORTED, 0}},
       {},
       kNotSupported,
       SearchRefusal::None,
       -1},
      {"InitializeFailsWithoutACode",
       1,
       {{Call::WinUsbInitialize, 0, 0}},
       {},
       kGenFailure,
       SearchRefusal::None,
       -1},
      {"FirstOnAnotherDriverThirdOpens",
       3,
       {{Call::WinUsbInitialize, ERROR_NOT_SUPPORTED, 0}, {Call::DetailSize, ERROR_GEN_FAILURE, 1}},
       {},
       0,
       SearchRefusal::None,
       2},
  };
  for (const SearchCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A new bus and API for each case, so that faults, paths and counts do not carry over and bus
    // indexes start at 0.
    sim::SimulatedBus bus;
    SimulatedWindowsUsbApi api(bus);
    for (size_t i = 0; i < c.devices; ++i) {
      bus.Add({.appProductId = kOstrelModels[i].appProductId,
               .bootloaderProductId = kOstrelModels[i].bootloaderProductId});
    }
    for (const Fault &f : c.faults) api.Fail(f.call, f.error, f.device);
    for (const auto &[device, path] : c.paths) api.SetPath(device, path);
    {
      WinUsbAppModeDevice app(api);
      EXPECT_EQ(app.SearchAndOpen(), c.status);
      EXPECT_EQ(app.LastSearchRefusal(), c.refusal);
      // Taken while app still holds what the search opened; the counts after this block show what
      // its destructor released.
      const SimulatedWindowsUsbApi::Counts open = api.counts();
      const DescriptorRead read = app.ReadDeviceDescriptor();
      if (c.opened >= 0) {
        // Only the opened device's file and interface are held.
        EXPECT_EQ(open.filesOpened - open.filesClosed, 1);
        EXPECT_EQ(open.interfacesMade - open.interfacesFreed, 1);
        EXPECT_TRUE(read.callSucceeded);
        // Byte 10 of a USB device descriptor is the low byte of the product ID, so comparing it
        // with the whole ID works only for IDs below 0x100.
        EXPECT_EQ(read.bytes[10], kOstrelModels[static_cast<size_t>(c.opened)].appProductId);
      } else {
        EXPECT_EQ(open.filesOpened, open.filesClosed);
        EXPECT_EQ(read.lastError, ERROR_INVALID_HANDLE);
      }
    }
    const SimulatedWindowsUsbApi::Counts done = api.counts();
    EXPECT_EQ(done.listsMade, done.listsDestroyed);
    EXPECT_EQ(done.filesOpened, done.filesClosed);
    EXPECT_EQ(done.interfacesMade, done.interfacesFreed);
    EXPECT_EQ(done.unknownHandles, 0);
  }
}

TEST_F(WinUsbOverSimulatedBus, ARefusalLastsOnlyAsLongAsTheDeviceIsHeld) {
  Plug();
  api_.Fail(Call::CreateDeviceFile, ERROR_ACCESS_DENIED, 0);
  WinUsbAppModeDevice app(api_);
  EXPECT_EQ(app.SearchAndOpen(), kAccessDenied);
  EXPECT_EQ(app.LastSearchRefusal(), SearchRefusal::InUse);
  api_.ClearFaults();
  EXPECT_EQ(app.SearchAndOpen(), 0);
  EXPECT_EQ(app.LastSearchRefusal(), SearchRefusal::None);
  bus_.Device(0)->ControlRequest(kRestartRequestBytes);  // gone: the next search finds nothing
  // The device restarted without app being told, so app still holds handles from before. This
  // search must release them although it finds nothing, or the final balance fails.
  EXPECT_EQ(app.SearchAndOpen(), kNoDeviceFound);
  EXPECT_EQ(app.LastSearchRefusal(), SearchRefusal::None);
  ExpectEverythingReleased();
}

// A short read is a call that succeeded, so callSucceeded alone does not vouch for a whole
// descriptor: the Short case gives true with 10 of 18 bytes. A failure without a code must report
// ERROR_GEN_FAILURE, since 0 would read as no error.
TEST_F(WinUsbOverSimulatedBus, FailedOrShortDescriptorReadsNeverLookLikeSuccess) {
  const struct {
    const char *name;
    // Optional because 0 is a fault of its own here, a failure that sets no code, and must differ
    // from no fault at all.
    std::optional<DWORD> failWith;
    uint32_t shortenTo;  // 0: the whole descriptor
    bool callSucceeded;
    int32_t lastError;
    uint32_t received;
  } cases[] = {
      {"Whole", std::nullopt, 0, true, 0, 18},
      {"Failed", ERROR_SEM_TIMEOUT, 0, false, ERROR_SEM_TIMEOUT, 0},
      {"FailedWithoutACode", 0, 0, false, ERROR_GEN_FAILURE, 0},
      {"Short", std::nullopt, 10, true, 0, 10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimulatedBus bus;
    SimulatedWindowsUsbApi api(bus);
    sim::SimulatedDevice &device = bus.Add();
    if (c.failWith) api.Fail(Call::WinUsbGetDescriptor, *c.failWith);
    if (c.shortenTo != 0) device.ShortenNthDescriptorRead(1, c.shortenTo);
    WinUsbAppModeDevice app(api);
    // The search has to succeed with the fault already set and must not read the descriptor
    // itself, or it would use up the shortened first read meant for the line below.
    ASSERT_EQ(app.SearchAndOpen(), 0);
    const DescriptorRead read = app.ReadDeviceDescriptor();
    EXPECT_EQ(read.callSucceeded, c.callSucceeded);
    EXPECT_EQ(read.lastError, c.lastError);
    EXPECT_EQ(read.lengthReceived, c.received);
  }
}

}  // namespace
}  // namespace tarnwick::windows
