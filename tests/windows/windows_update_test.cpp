// A whole update through the Windows classes as the program wires them (the
// window, Win32UserInterface, the controller, WinUsbAppModeDevice and hidapi's
// table), with SetupAPI, WinUSB and hidapi simulated over one bus, since Wine
// has neither WinUSB nor USB devices. Needs a display (Xvfb under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <tarnwick/sim/demo_identity.h>
#include <tarnwick/sim/simulated_hid_api.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/tools/cyacd_writer.h>
#include <tarnwick/updater/controller.h>
#include <tarnwick/updater/status_line.h>
#include <tarnwick/updater/texts.h>

#include "main_window.h"
#include "simulated_windows_usb_api.h"
#include "temp_file.h"
#include "test_doubles.h"
#include "tarnwick/windows/wide_text.h"
#include "win32_user_interface.h"
#include "window_test_support.h"
#include "tarnwick/windows/winusb_app_mode_device.h"

namespace tarnwick::windows {
namespace {

using Call = SimulatedWindowsUsbApi::Call;

constexpr uint32_t kRows = 16;

class WindowsUpdateTest : public ::testing::Test {
 protected:
  WindowsUpdateTest() {
    tools::CyacdOptions image;
    image.siliconId = sim::demo::kSiliconId;
    image.siliconRev = sim::demo::kSiliconRevision;
    image.arrays = {tools::FlashArray{sim::demo::kArrayId, sim::demo::kFirstRow, kRows}};
    image.rowSize = sim::demo::kRowSize;
    image.appVersion = sim::demo::kNewVersion;
    image.appProductId = sim::demo::kModel.appProductId;
    tools::WriteCyacd(image, folder_.path() / "Lorvo.cyacd");
  }

  // As main.cpp starts the program: window, then the workers.
  void Start() {
    window_ = CreateMainWindow(GetModuleHandleW(nullptr), controller_, trace_.trace());
    ASSERT_NE(window_, nullptr);
    ui_.SetWindow(window_);
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    UpdateWindow(window_);
    controller_.Start();
  }

  void TearDown() override {
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    controller_.StopWorkers();
    MSG message;  // a quit message left behind would end the next test's loop
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    // Every list, file and WinUSB interface that the updater made is released.
    const SimulatedWindowsUsbApi::Counts c = usb_.counts();
    EXPECT_EQ(c.listsMade, c.listsDestroyed);
    EXPECT_EQ(c.filesOpened, c.filesClosed);
    EXPECT_EQ(c.interfacesMade, c.interfacesFreed);
    EXPECT_EQ(c.unknownHandles, 0);
  }

  bool Traced(const std::string &record) {
    return PumpUntil([&] { return trace_.Has(record); });
  }

  // Clicks OK in the update question once it is open. The box is modal on
  // this thread, so another one clicks while this one pumps.
  bool AnswerOk() {
    std::thread user([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      HWND box = nullptr;
      while ((box = FindWindowW(L"#32770", L"Update Available")) == nullptr &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      if (box != nullptr) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
      }
    });
    const bool answered = Traced("answer: OK");
    user.join();
    return answered;
  }

  // Closes the window once the trace has the record; true when it had it.
  bool TracedThenClosed(const std::string &record) {
    bool traced = false;
    std::thread user([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!(traced = trace_.Has(record)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      PostMessageW(window_, WM_CLOSE, 0, 0);
    });
    PumpUntil([&] { return !IsWindow(window_); });
    user.join();
    return traced;
  }

  // The status line once the outcome is reached, painted afresh.
  std::string LineAt(Outcome outcome) {
    if (!PumpUntil([&] { return controller_.outcome() == outcome; })) {
      return "(no outcome; last " + trace_.LastStatus() + ")";
    }
    InvalidateRect(window_, nullptr, TRUE);
    UpdateWindow(window_);
    const std::string line = Narrow(TextOf(FindWindowExW(window_, nullptr, L"Static", nullptr)));
    EXPECT_EQ(trace_.LastStatus(), "status: " + line);
    return line;
  }

  testing::TempFolder folder_{"tarnwick-windows-update"};
  RecordedTrace trace_;
  sim::SimulatedBus bus_;
  sim::SimulatedDevice &device_ = bus_.Add(sim::DemoDeviceConfig());
  SimulatedWindowsUsbApi usb_{bus_};
  WinUsbAppModeDevice appDevice_{usb_};
  sim::SimulatedHidApi hid_{bus_};
  testing_support::YieldingSleeper sleeper_;
  Win32UserInterface ui_{trace_.trace()};
  Controller controller_{{appDevice_, hid_, sleeper_, folder_.withSeparator()}, ui_};
  HWND window_ = nullptr;
};

TEST_F(WindowsUpdateTest, OutdatedDeviceIsUpdatedFromTheInstallLineToTheUpToDateLine) {
  Start();
  EXPECT_TRUE(Traced(std::string("status: ") + texts::kInstallDriver));
  ASSERT_TRUE(AnswerOk());
  EXPECT_EQ(LineAt(Outcome::Updated), UpToDateLine(sim::demo::kNewVersion));
  EXPECT_EQ(device_.ApplicationVersion(), sim::demo::kNewVersion);
  EXPECT_EQ(device_.CurrentMode(), sim::Mode::Application);
  // One restart request, through WinUSB, byte for byte.
  const std::vector<std::array<uint8_t, 8>> restartOnly{{0x40, 0x33, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(usb_.controlTransfers(), restartOnly);
  EXPECT_EQ(controller_.progress().rowsDone, static_cast<int32_t>(kRows));
}

TEST_F(WindowsUpdateTest, HidReadFaultDuringTheFlashEndsOnTheFailureLine) {
  device_.FailNthRead(8);  // the bootloader's reads only: a few rows into the flash
  Start();
  ASSERT_TRUE(AnswerOk());
  const std::string line = LineAt(Outcome::Failed);
  EXPECT_EQ(line.rfind(std::string(texts::kUpdateFailed) + ": ", 0), 0u) << line;
  const ProgressView progress = controller_.progress();
  EXPECT_GT(progress.rowsDone, 0);
  EXPECT_LT(progress.rowsDone, static_cast<int32_t>(kRows));
  EXPECT_NE(device_.ApplicationVersion(), sim::demo::kNewVersion);
}

TEST_F(WindowsUpdateTest, DeviceHeldByAnotherProgramGetsItsLineUntilItIsFreed) {
  usb_.Fail(Call::CreateDeviceFile, ERROR_ACCESS_DENIED);
  Start();
  ASSERT_TRUE(Traced(std::string("status: ") + texts::kDeviceInUse)) << trace_.LastStatus();
  EXPECT_EQ(Narrow(TextOf(FindWindowExW(window_, nullptr, L"Static", nullptr))),
            texts::kDeviceInUse);
  usb_.ClearFaults();  // the other program closes it: the search goes on and finds it
  EXPECT_TRUE(TracedThenClosed("question: Update Available"));
}

}  // namespace
}  // namespace tarnwick::windows
