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

// Makes recordings on throwaway devices, so the fixture's own device stays untouched and can show
// whether a replay ever reached it.
class RecordReplayTest : public FlashTest {
 protected:
  // Programs file on a fresh simulated device, recording to a file; returns the records.
  std::vector<TrafficRecord> Record(const std::string &file, const std::string &name) {
    const std::string log = (temp_.path() / name).string();
    {
      // The inner scope closes the stream and its file before the log is read back; otherwise
      // records could still sit in the buffer. Each recording starts from the same state, in the
      // bootloader with the old version, so two recordings differ only through their files.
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

  // Keeps the data of the writes alone, in order, so an index into the result counts writes and
  // not records.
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
  // Stops the test here if the records indexed below are not there.
  ASSERT_GT(records.size(), 3u);
  EXPECT_EQ(records[0].dir, "open");
  EXPECT_EQ(records[0].path, "sim:0");
  EXPECT_EQ(records[0].vendorId, kOstrelVendorId);
  EXPECT_EQ(records[0].productId, sim::demo::kModel.bootloaderProductId);
  EXPECT_EQ(records[1].dir, "write");
  EXPECT_EQ(records[1].data.at(0), 0);     // report ID
  EXPECT_EQ(records[1].data.at(2), 0x38);  // Enter Bootloader
  EXPECT_EQ(records[2].dir, "read");
  // Times may be equal, since several reports can fall into one millisecond, but they never run
  // backwards.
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

// Two recordings give the expected answer: the first write in which they differ is where a replay
// of the first recording must stop when it is fed the changed file.
TEST_F(RecordReplayTest, Replay_OfAChangedFileNamesTheFirstDifferingPacket) {
  const std::string file = WriteImage(DemoImage());
  const std::string changed = WriteImage(DemoImage(2), "changed.cyacd");
  const std::vector<TrafficRecord> records = Record(file, "run.jsonl");
  // Both lists begin with the same packets, as both runs start alike. The search that follows uses
  // at(), so lists without a difference end in an exception instead of a read past the end.
  const auto recorded = Writes(records);
  const auto wanted = Writes(Record(changed, "changed.jsonl"));
  size_t first = 0;
  while (recorded.at(first) == wanted.at(first)) ++first;
  // Named by the recording's own "n", which counts the reads and the open too.
  uint64_t number = 0;
  // The counter moves only on writes, because the comparison is skipped for other records. If
  // first is 2, the number taken is that of the third write.
  for (size_t writes = 0; const TrafficRecord &r : records) {
    if (r.dir == "write" && writes++ == first) number = r.number;
  }
  // With only the open ahead of the writes, this write would be number first + 1. A larger number
  // shows that the reads were counted as well.
  ASSERT_GT(number, first + 1);

  const ReplayHidApi replay(ReadTrafficLog((temp_.path() / "run.jsonl").string()));
  // A packet that differs is answered as a failed transfer, so the run ends as a communication
  // error, and the difference found has to reach the user in the result's message.
  EXPECT_EQ(Run(ReplayRequest(changed), &replay), kExitCommunication);
  const std::string difference = replay.firstDifference();
  EXPECT_TRUE(difference.starts_with("packet " + std::to_string(number) + " differs"))
      << difference;
  // Expected is what the recording holds, and got is what this run tried to send.
  EXPECT_NE(difference.find("expected " + support::HexText(recorded[first])), std::string::npos);
  EXPECT_NE(difference.find("got " + support::HexText(wanted[first])), std::string::npos);
  EXPECT_NE(Result()["message"].get<std::string>().find(difference), std::string::npos);
}

// The recorded run's failed write and read fail again, saying what the HID layer said then.
TEST(ReplayHidApiTest, RecordedFailures_FailAgainWithTheirError) {
  std::vector<TrafficRecord> records{{"open", 0, {}, "p", 1, 2},
                                     {"write", 1, {0, 0x01}, {}, 0, 0},
                                     {"read", 2, {}, {}, 0, 0},
                                     {"write", 3, {0, 0x02}, {}, 0, 0}};
  // The log holds UTF-8 while the HID interface returns wide text, so the two bytes C3 A4 must
  // come back as the one character U+00E4.
  records[2].error = "Ger\xC3\xA4t getrennt";
  records[3].error = "pipe broke";
  const ReplayHidApi replay(records);
  hid_device *device = replay.OpenPath("p");
  ASSERT_NE(device, nullptr);
  const unsigned char first[] = {0, 0x01};
  const unsigned char second[] = {0, 0x02};
  unsigned char buffer[8];
  // A write that succeeds returns the full length, report ID included.
  EXPECT_EQ(replay.Write(device, first, sizeof first), 2);
  // Must be -1, since HIDAPI uses 0 for a read that merely timed out.
  EXPECT_EQ(replay.ReadTimeout(device, buffer, sizeof buffer, 100), -1);
  EXPECT_STREQ(replay.Error(device), L"Ger\u00e4t getrennt");
  // These bytes match the recording, so this is the recorded failure repeated and not a
  // difference.
  EXPECT_EQ(replay.Write(device, second, sizeof second), -1);
  EXPECT_STREQ(replay.Error(device), L"pipe broke");
  EXPECT_EQ(replay.firstDifference(), "");
}

TEST(TrafficLogTest, ReadTrafficLog_NamesTheLineThatCannotBeRead) {
  const testing::TempFile log(
      "{\"n\":0,\"t_ms\":0,\"dir\":\"write\",\"data\":\"0001\"}\n"
      "{\"n\":1,\"t_ms\":1,\"dir\":\"read\",\"data\":\"0g\"}\n",
      "bad.jsonl");
  try {
    ReadTrafficLog(log.str());
    // Without this the test would pass when nothing is thrown.
    FAIL() << "no error";
  } catch (const std::runtime_error &error) {
    EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace tarnwick::flash
