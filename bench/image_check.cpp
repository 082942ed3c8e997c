// The check of a .cyacd file against the library's reader alone: the reader's
// pass (open, every line, header and rows parsed), tarnwick-flash info's check
// (a line at a time from the file) and the check before a flash (the file read
// once into memory and checked there, the bytes the runs then program from).
// Prints the best time of REPEATS passes of each, their speed against the
// reader's and the process's peak resident memory after each, in that order;
// exits 1 when a check runs at less than half the reader's speed or the peak
// is above the file's size plus 4 MiB.
//
// Usage: tarnwick-image-check FILE [REPEATS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <tarnwick/cybtldr.h>
#include <tarnwick/flash/image_info.h>

namespace {

using Clock = std::chrono::steady_clock;

double Best(int repeats, const std::function<bool()> &pass) {
  double best = 1e9;
  for (int i = 0; i < repeats; ++i) {
    const Clock::time_point start = Clock::now();
    if (!pass()) {
      std::fprintf(stderr, "a pass failed\n");
      std::exit(2);
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// The high-water mark of the resident memory, in KiB.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

bool ReaderPass(const char *path) {
  if (CyBtldr_OpenDataFile(path) != Success) return false;
  char line[768];
  uint8_t data[768];
  uint32_t length = 0;
  uint32_t siliconId = 0;
  uint8_t siliconRev = 0;
  uint8_t checksumType = 0;
  BootloadResult result = CyBtldr_ReadLine(&length, line);
  if (result == Success) {
    result = CyBtldr_ParseHeader(length, line, &siliconId, &siliconRev, &checksumType);
  }
  while (result == Success && (result = CyBtldr_ReadLine(&length, line)) == Success) {
    uint8_t arrayId = 0;
    uint16_t rowNum = 0;
    uint16_t size = 0;
    uint8_t checksum = 0;
    result = CyBtldr_ParseRowData(length, line, &arrayId, &rowNum, data, &size, &checksum);
  }
  CyBtldr_CloseDataFile();
  return result == EndOfFile;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [REPEATS]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const int repeats = argc > 2 ? std::stoi(argv[2]) : 5;
  const double fileMiB = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  const double limitKiB = (fileMiB + 4) * 1024;

  const double reader = Best(repeats, [&] { return ReaderPass(path.c_str()); });
  const long readerPeak = PeakKiB();
  const double info =
      Best(repeats, [&] { return tarnwick::flash::ReadImageInfo(path).problem.empty(); });
  const long infoPeak = PeakKiB();
  const double check = Best(repeats, [&] {
    tarnwick::cybtldr::Failure failure;
    const std::optional<tarnwick::cybtldr::Image> image =
        tarnwick::flash::ReadImageFile(path, &failure);
    return image && !image->Check().failed();
  });
  const long checkPeak = PeakKiB();

  std::printf("File: %.1f MiB; best of %d passes; peak resident memory after each, in order\n\n",
              fileMiB, repeats);
  std::printf("| pass | time | speed against the reader | peak memory |\n|---|---:|---:|---:|\n");
  std::printf("| the library's reader | %.1f ms | 1.00 | %.1f MiB |\n", reader * 1e3,
              readerPeak / 1024.0);
  std::printf("| info | %.1f ms | %.2f | %.1f MiB |\n", info * 1e3, reader / info,
              infoPeak / 1024.0);
  std::printf("| the check before a flash | %.1f ms | %.2f | %.1f MiB |\n", check * 1e3,
              reader / check, checkPeak / 1024.0);
  const bool ok = reader / info >= 0.5 && reader / check >= 0.5 && infoPeak <= limitKiB &&
                  checkPeak <= limitKiB;
  std::printf("\nTargets: at least 0.50 of the reader's speed, at most %.1f MiB: %s\n",
              limitKiB / 1024, ok ? "met" : "NOT met");
  return ok ? 0 : 1;
}
