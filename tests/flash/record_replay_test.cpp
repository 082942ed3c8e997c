// A run recorded on the simulated device, replayed from its recording.

#include <fstream>

#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/replay_hid_api.h>
#include <tarnwick/support/hex_text.h>
#include <tarnwick/support/recording_hid_api.h>
#include <tarnwick/support/traffic_stream.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

class RecordReplayTest : public FlashTest {
 protected:
  // Programs file on a fresh simulated device, recording to a file; returns the records.
  std::vector<TrafficRecord> Record(const std::string &file, const std::string &name) {
    const std::string log = (temp_.path() / name).string();
    {
      sim::SimulatedSetup fresh({true, sim::demo::kOldVersion});
      std::ofstream out(log);
      support::TrafficStream stream(out);
      const support::RecordingHidApi recorder(fresh.hid, stream);
      FlashPlatform platform{fresh.appDevice, recorder, sleeper_};
      std::ostringstream json;
      JsonReporter reporter(json);
      EXPECT_EQ(RunFlash(platform, Request(Action::Program, file), reporter, nullptr),
                kExitSuccess);
    }
    return ReadTrafficLog(log);
  }

  // A recording holds no device in application mode to wait for, as tarnwick-flash knows.
  FlashRequest ReplayRequest(const std::string &file) {
    FlashRequest request = Request(Action::Program, file);
    request.waitForApplication = false;
    return request;
  }

  static std::vector<std::vector<uint8_t>> Writes(const std::vector<TrafficRecord> &records) {
    std::vector<std::vector<uint8_t>> writes;
    for (const TrafficRecord &r : records) {
      if (r.dir == "write") writes.push_back(r.data);
    }
    return writes;
  }
};

TEST_F(RecordReplayTest, Recording_HoldsTheOpenAndEveryReportInOrder) {
  const std::vector<TrafficRecord> records = Record(WriteImage(DemoImage()), "run.jsonl");
  ASSERT_GT(records.size(), 3u);
  EXPECT_EQ(records[0].dir, "open");
  EXPECT_EQ(records[0].path, "sim:0");
  EXPECT_EQ(records[0].vendorId, kOstrelVendorId);
  EXPECT_EQ(records[0].productId, sim::demo::kModel.bootloaderProductId);
  EXPECT_EQ(records[1].dir, "write");
  EXPECT_EQ(records[1].data.at(0), 0);     // report ID
  EXPECT_EQ(records[1].data.at(2), 0x38);  // Enter Bootloader
  EXPECT_EQ(records[2].dir, "read");
  for (size_t i = 1; i < records.size(); ++i) EXPECT_GE(records[i].timeMs, records[i - 1].timeMs);
}

TEST_F(RecordReplayTest, Replay_OfTheSameFileGivesTheSameResult) {
  const std::string file = WriteImage(DemoImage());
  const ReplayHidApi replay(Record(file, "run.jsonl"));
  EXPECT_EQ(Run(ReplayRequest(file), &replay), kExitSuccess);
  EXPECT_EQ(Result()["result"], Success);
  EXPECT_EQ(replay.firstDifference(), "");
  EXPECT_EQ(setup_.device.PacketsReceived(), 0u);  // the replay, not the device, answered
}

TEST_F(RecordReplayTest, Replay_OfAChangedFileNamesTheFirstDifferingPacket) {
  const std::string file = WriteImage(DemoImage());
  const std::string changed = WriteImage(DemoImage(2), "changed.cyacd");
  const auto recorded = Writes(Record(file, "run.jsonl"));
  const auto wanted = Writes(Record(changed, "changed.jsonl"));
  size_t first = 0;
  while (recorded.at(first) == wanted.at(first)) ++first;

  const ReplayHidApi replay(ReadTrafficLog((temp_.path() / "run.jsonl").string()));
  EXPECT_EQ(Run(ReplayRequest(changed), &replay), kExitCommunication);
  const std::string difference = replay.firstDifference();
  EXPECT_TRUE(difference.starts_with("packet " + std::to_string(first + 1) + " differs"))
      << difference;
  EXPECT_NE(difference.find("expected " + support::HexText(recorded[first])), std::string::npos);
  EXPECT_NE(difference.find("got " + support::HexText(wanted[first])), std::string::npos);
  EXPECT_NE(Result()["message"].get<std::string>().find(difference), std::string::npos);
}

TEST(TrafficLogTest, ReadTrafficLog_NamesTheLineThatCannotBeRead) {
  const testing::TempFile log(
      "{\"n\":0,\"t_ms\":0,\"dir\":\"write\",\"data\":\"0001\"}\n"
      "{\"n\":1,\"t_ms\":1,\"dir\":\"read\",\"data\":\"0g\"}\n",
      "bad.jsonl");
  try {
    ReadTrafficLog(log.str());
    FAIL() << "no error";
  } catch (const std::runtime_error &error) {
    EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace tarnwick::flash
