// Writes one payload twice: as a .cyacd image (rows of ROW_SIZE bytes in
// ARRAYS arrays of ROWS rows each) and as Intel HEX holding the same bytes in
// file order from address 0, for comparing readers on the same content.
//
// Usage: tarnwick-payload-images CYACD HEX [ARRAYS ROWS ROW_SIZE SEED]
//        (defaults 2 65536 128 1: 16 MiB)

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "intel_hex.h"
#include "tarnwick/tools/cyacd_writer.h"

int main(int argc, char **argv) {
  using namespace tarnwick;
  if (argc != 3 && argc != 7) {
    std::fprintf(stderr, "usage: %s CYACD HEX [ARRAYS ROWS ROW_SIZE SEED]\n", argv[0]);
    return 2;
  }
  const auto number = [&](int i, unsigned long fallback) {
    return argc == 7 ? std::strtoul(argv[i], nullptr, 0) : fallback;
  };
  const unsigned long arrays = number(3, 2);
  const unsigned long rows = number(4, 65536);
  tools::CyacdOptions options;
  options.rowSize = static_cast<uint16_t>(number(5, 128));
  options.seed = number(6, 1);
  options.arrays.clear();
  for (unsigned long id = 0; id < arrays && id < 4; ++id) {
    options.arrays.push_back({static_cast<uint8_t>(id), 0, static_cast<uint32_t>(rows)});
  }
  try {
    tools::WriteCyacd(options, argv[1]);
    std::FILE *hex = std::fopen(argv[2], "wb");
    if (hex == nullptr) throw std::runtime_error("cannot write the HEX file");
    bench::IntelHexWriter writer(hex);
    for (const tools::ImageRow &row : tools::CyacdRows(options)) writer.Append(row.data);
    writer.Finish();
    if (std::fclose(hex) != 0) throw std::runtime_error("cannot write the HEX file");
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
