// What a RecordingHidApi hands its sink, and the file that --record writes of it.

#include <tarnwick/support/recording_hid_api.h>
#include <tarnwick/support/traffic_stream.h>

#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_hid_api.h"

namespace tarnwick::support {
namespace {

using namespace std::chrono_literals;

class KeptTraffic final : public TrafficSink {
 public:
  void AddTraffic(TrafficRecord record) override { records.push_back(std::move(record)); }
  std::vector<TrafficRecord> records;
};

class RecordingHidApiTest : public ::testing::Test {
 protected:
  void List(const std::vector<std::string> &paths, unsigned short vendorId,
            unsigned short productId) {
    hid_.paths = paths;
    hid_.vendorId = vendorId;
    hid_.productId = productId;
    recorder_.FreeEnumeration(recorder_.Enumerate(0, 0));
  }

  test::FakeHidApi hid_;
  KeptTraffic kept_;
  int looks_ = 0;
  // 1.5 ms on at each look.
  const RecordingHidApi recorder_{
      hid_, kept_, [this] { return std::chrono::steady_clock::time_point{} + 1500us * looks_++; }};
};

TEST_F(RecordingHidApiTest, AnOpenCarriesTheIdsItsPathWasLastListedWith) {
  List({"a", "b"}, 1, 2);
  List({"a"}, 3, 4);
  ASSERT_NE(recorder_.OpenPath("a"), nullptr);
  ASSERT_NE(recorder_.OpenPath("b"), nullptr);
  ASSERT_NE(recorder_.OpenPath("never listed"), nullptr);
  hid_.openFails = true;
  EXPECT_EQ(recorder_.OpenPath("a"), nullptr);  // no device, no open to replay
  EXPECT_EQ(kept_.records, (std::vector<TrafficRecord>{{"open", 1.5, {}, "a", 3, 4},
                                                       {"open", 3.0, {}, "b", 1, 2},
                                                       {"open", 4.5, {}, "never listed", 0, 0}}));
}

// A failed write or read is marked with what the HID layer said, so that a
// replay fails it the same way; a timeout carries nothing and is not kept.
TEST_F(RecordingHidApiTest, KeepsEveryWriteAndReadButATimeout_FailuresWithTheirError) {
  const unsigned char packet[] = {0, 0x01, 0x38};
  unsigned char buffer[8] = {};
  hid_.writeResult = -1;  // the host's packets are what a replay compares, failed or not
  EXPECT_EQ(recorder_.Write(hid_.device(), packet, sizeof packet), -1);
  hid_.report = {0x01, 0x00, 0x02, 0x17};
  for (const int result : {0, -1, 3}) {
    hid_.readResult = result;
    EXPECT_EQ(recorder_.ReadTimeout(hid_.device(), buffer, sizeof buffer, 100), result);
  }
  std::vector<TrafficRecord> wanted{{"write", 1.5, {0, 0x01, 0x38}, {}, 0, 0},
                                    {"read", 3.0, {}, {}, 0, 0},
                                    {"read", 4.5, {0x01, 0x00, 0x02}, {}, 0, 0}};
  wanted[0].error = "pipe broke";
  wanted[1].error = "pipe broke";
  EXPECT_EQ(kept_.records, wanted);
}

// --all records devices side by side: each report once, the lines numbered in
// order and their times never going back.
TEST(TrafficStreamTest, ThreadsThroughOneRecorderGiveOneLineEachInOrder) {
  class Quiet final : public HidApi {  // the fake keeps what it was given; this one is shared
    hid_device_info *Enumerate(unsigned short, unsigned short) const override { return nullptr; }
    void FreeEnumeration(hid_device_info *) const override {}
    hid_device *OpenPath(const char *) const override { return nullptr; }
    int ReadTimeout(hid_device *, unsigned char *, size_t length, int) const override {
      return static_cast<int>(length);
    }
    int Write(hid_device *, const unsigned char *, size_t length) const override {
      return static_cast<int>(length);
    }
    const wchar_t *Error(hid_device *) const override { return L""; }
    void Close(hid_device *) const override {}
  } quiet;
  std::ostringstream file;
  TrafficStream stream(file);
  constexpr int kThreads = 4, kReports = 50;
  {
    const RecordingHidApi recorder(quiet, stream);
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&recorder, t] {
        for (int i = 0; i < kReports; ++i) {
          unsigned char report[2] = {static_cast<unsigned char>(t), static_cast<unsigned char>(i)};
          recorder.Write(nullptr, report, sizeof report);
          recorder.ReadTimeout(nullptr, report, sizeof report, 0);
        }
      });
    }
  }
  std::istringstream lines(file.str());
  std::map<std::string, int> seen;
  double last = 0;
  int64_t number = 0;
  for (std::string line; std::getline(lines, line); ++number) {
    const nlohmann::json json = nlohmann::json::parse(line);
    EXPECT_EQ(json["n"], number);
    EXPECT_GE(json["t_ms"].get<double>(), last);
    last = json["t_ms"];
    ++seen[json["data"]];
  }
  EXPECT_EQ(number, 2 * kThreads * kReports);
  EXPECT_EQ(seen.size(), size_t{kThreads * kReports});
  for (const auto &[report, times] : seen) EXPECT_EQ(times, 2) << report;
}

}  // namespace
}  // namespace tarnwick::support
