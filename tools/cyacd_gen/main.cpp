// cyacd-gen: writes a .cyacd firmware image, valid or broken on purpose.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "demo_image.h"
#include "tarnwick/tools/cyacd_writer.h"

namespace {

using tarnwick::tools::CyacdOptions;
using tarnwick::tools::FlashArray;

// ID:FIRST:COUNT, each number decimal or 0x-hexadecimal.
std::string ParseArray(const std::string &text, FlashArray &array) {
  // Works left to right, one number per pass, and leaves array untouched unless the whole text is
  // valid. An empty result means success.
  unsigned long parts[3] = {0, 0, 0};
  const char *p = text.c_str();
  for (int i = 0; i < 3; ++i) {
    char *end = nullptr;
    parts[i] = std::strtoul(p, &end, 0);
    // end equal to p means no digit was read, as in the middle of 0::4. The first two numbers must
    // stop at a colon and the third at the end of the text, so 0:0:256x is refused.
    if (end == p || (i < 2 && *end != ':') || (i == 2 && *end != '\0')) {
      return "expected ID:FIRST:COUNT, got '" + text + "'";
    }
    p = end + 1;
  }
  // Checked before the casts below, which would cut larger values silently. The count may reach
  // 0x10000, a full array from row 0; whether first row plus count fits is left to
  // ValidateOptions. A typed -1 comes out of strtoul as the largest unsigned long and fails here.
  if (parts[0] > 0xFF || parts[1] > 0xFFFF || parts[2] > 0x10000) {
    return "array ID, first row or row count out of range in '" + text + "'";
  }
  array = FlashArray{static_cast<uint8_t>(parts[0]), static_cast<uint16_t>(parts[1]),
                     static_cast<uint32_t>(parts[2])};
  return {};
}

// Holds values that main must still narrow, parse or test for presence. main copies siliconRev,
// fillByte, rowSize and appProductId even when the user gave none, so their defaults here override
// those in CyacdOptions and have to stay equal to them.
struct RawArgs {
  std::string demo;
  uint32_t siliconRev = 0;
  uint32_t fillByte = 0xFF;
  uint32_t rowSize = 128;
  uint32_t appVersion = 0;
  uint32_t appProductId = tarnwick::tools::kDefaultAppProductId;
  std::vector<std::string> arrays;
  std::string output;
};

// CLI11 keeps references to these fields and fills them during parsing, so options must live until
// the parse is done. A fault not asked for stays an empty optional, which keeps row 0 apart from
// no fault at all.
void AddFaultOptions(CLI::App &app, CyacdOptions &options) {
  auto &faults = options.faults;
  app.add_option("--bad-checksum-row", faults.badChecksumRow,
                 "Row line K (from 0, in file order) gets a wrong checksum");
  app.add_option("--odd-digit-row", faults.oddDigitRow, "Row line K loses its last digit");
  app.add_option("--missing-colon-row", faults.missingColonRow, "Row line K loses its ':'");
  app.add_option("--short-line-row", faults.shortLineRow, "Row line K is cut to 6 characters");
  app.add_option("--length-mismatch-row", faults.lengthMismatchRow,
                 "Row line K loses its last data byte");
  app.add_flag("--no-final-line-break", faults.noFinalLineBreak,
               "The last line ends without a line break");
}

void AddImageOptions(CLI::App &app, CyacdOptions &options, RawArgs &raw) {
  app.add_option("-o,--output", raw.output, "File to write")->required();
  app.add_option("--silicon-id", options.siliconId, "Silicon ID (e.g. 0x1E9602A8)")
      ->capture_default_str();
  app.add_option("--silicon-rev", raw.siliconRev, "Silicon revision")
      ->check(CLI::Range(0, 0xFF))
      ->capture_default_str();
  const std::map<std::string, tarnwick::tools::HeaderChecksum> checksums{
      {"sum", tarnwick::tools::HeaderChecksum::Sum},
      {"crc16", tarnwick::tools::HeaderChecksum::Crc16},
      {"none", tarnwick::tools::HeaderChecksum::Omitted}};
  app.add_option("--checksum", options.checksum,
                 "Packet checksum in the header: sum, crc16, "
                 "or none for a 10-digit header")
      ->transform(CLI::CheckedTransformer(checksums));
  app.add_option("--array", raw.arrays,
                 "Flash array as ID:FIRST:COUNT, repeatable, in file order (default 0:0:256)");
  // The range matches uint16_t, so main's cast loses nothing.
  app.add_option("--row-size", raw.rowSize, "Data bytes per row")
      ->check(CLI::Range(0, 0xFFFF))
      ->capture_default_str();
  const std::map<std::string, tarnwick::tools::DataPattern> patterns{
      {"random", tarnwick::tools::DataPattern::Random},
      {"counting", tarnwick::tools::DataPattern::Counting},
      {"fill", tarnwick::tools::DataPattern::Fill}};
  app.add_option("--pattern", options.pattern, "Row data: random, counting or fill")
      ->transform(CLI::CheckedTransformer(patterns));
  app.add_option("--seed", options.seed, "Seed of the random pattern")->capture_default_str();
  app.add_option("--fill-byte", raw.fillByte, "Byte of the fill pattern")
      ->check(CLI::Range(0, 0xFF));
  const std::map<std::string, tarnwick::tools::LineEnding> endings{
      {"lf", tarnwick::tools::LineEnding::Lf}, {"crlf", tarnwick::tools::LineEnding::CrLf}};
  app.add_option("--line-ending", options.lineEnding, "lf or crlf")
      ->transform(CLI::CheckedTransformer(endings));
  app.add_option("--app-version", raw.appVersion,
                 "Embed the application's device descriptor with this bcdDevice (e.g. 0x0303)")
      ->check(CLI::Range(0, 0xFFFF));
  app.add_option("--app-pid", raw.appProductId, "idProduct of the embedded descriptor")
      ->check(CLI::Range(0, 0xFFFF))
      ->capture_default_str();
}

// --demo stands for every image and fault option, so it excludes them.
void AddDemoOption(CLI::App &app, RawArgs &raw) {
  // Has to run after the other options are registered, because the loop below sees only those that
  // app already holds.
  std::vector<std::string> models;
  for (const auto &model : tarnwick::kOstrelModels) models.emplace_back(model.name);
  CLI::Option *demo = app.add_option("--demo", raw.demo, "Write this model's demo image")
                          ->check(CLI::IsMember(models));
  for (CLI::Option *other : app.get_options()) {
    if (other != demo && other->get_name() != "--help" && other->get_name() != "--output") {
      demo->excludes(other);
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  CLI::App app{"Writes a .cyacd firmware image. Numbers are decimal or 0x-hexadecimal."};
  CyacdOptions options;
  RawArgs raw;
  AddImageOptions(app, options, raw);
  AddFaultOptions(app, options);
  AddDemoOption(app, raw);
  // Returns from main on a parse error and also for --help.
  CLI11_PARSE(app, argc, argv);

  options.siliconRev = static_cast<uint8_t>(raw.siliconRev);
  options.fillByte = static_cast<uint8_t>(raw.fillByte);
  options.rowSize = static_cast<uint16_t>(raw.rowSize);
  options.appProductId = static_cast<uint16_t>(raw.appProductId);
  // Zero is an accepted version, so presence is taken from the count and not from the value.
  if (app.count("--app-version") != 0) options.appVersion = static_cast<uint16_t>(raw.appVersion);
  if (!raw.arrays.empty()) {
    // Drops the default array, so that the image holds just the arrays given.
    options.arrays.clear();
    for (const std::string &text : raw.arrays) {
      FlashArray array;
      if (const std::string error = ParseArray(text, array); !error.empty()) {
        std::cerr << "cyacd-gen: " << error << "\n";
        return 2;
      }
      options.arrays.push_back(array);
    }
  }
  // IsMember accepted the name from the same table that DemoImageOptions searches, so the optional
  // holds a value. The output path lives in raw and survives this replacement.
  if (!raw.demo.empty()) options = *tarnwick::tools::DemoImageOptions(raw.demo);
  try {
    tarnwick::tools::WriteCyacd(options, raw.output);
  } catch (const std::exception &e) {
    // Impossible options and file errors both end with 1, a malformed --array with 2.
    std::cerr << "cyacd-gen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
