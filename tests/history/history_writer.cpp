// A program that writes rows into a history, for the tests that run several
// of them at once, and prints a history as tarnwick-flash history --json will.
//   history_writer write FILE TAG COUNT   COUNT rows on port TAG; exit 1 on a warning
//   history_writer json FILE              every row, one JSON line each
#include <cstdio>
#include <iostream>
#include <string>

#include "tarnwick/history/history.h"

namespace th = tarnwick::history;

namespace {

th::Row Sample(const std::string &port, int i) {
  th::Row row;
  row.start = th::Time(std::chrono::seconds(1'800'000'000 + i));
  row.end = row.start + std::chrono::seconds(3);
  row.duration = std::chrono::milliseconds(3000 + i);
  row.program = "history_writer";
  row.programVersion = "0.0.1";
  row.action = "program";
  row.model = "model";
  row.port = port;
  row.versionBefore = 0x0770;
  row.exitCode = i % 2 == 0 ? 0 : 5;
  row.exitName = i % 2 == 0 ? "success" : "link failed";
  row.file = th::FileFacts{"image.cyacd", 1234, std::string(64, 'a')};
  if (i % 2 == 0) {
    row.serial = "S" + std::to_string(i);
    row.modeBefore = "application";
    row.versionAfter = 0x0771;
    row.signer = "RWQ0123456789ABCDEF";
  } else {
    row.modeBefore = "bootloader";
    row.failure = th::FailureFacts{"link", 0, 40 + i, 45 + i};
  }
  return row;
}

}  // namespace

int main(int argc, char **argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "write" && argc == 5) {
    th::History history(argv[2]);
    int count = std::stoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      if (std::string warning = history.Record(Sample(argv[3], i)); !warning.empty()) {
        std::cerr << warning << "\n";
        return 1;
      }
    }
    return 0;
  }
  if (command == "json" && argc == 3) {
    th::Listing listing = th::History(argv[2]).List();
    if (!listing.error.empty()) {
      std::cerr << listing.error << "\n";
      return 1;
    }
    for (const th::Row &row : listing.rows) {
      std::cout << th::RowJson(row).dump() << "\n";
    }
    return 0;
  }
  std::cerr << "usage: history_writer write FILE TAG COUNT | json FILE\n";
  return 2;
}
