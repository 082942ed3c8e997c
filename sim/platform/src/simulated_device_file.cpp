/*
 * Turns a simulated device's mode, version and flash rows into JSON text and back, and loads and
 * saves that text. Reading goes from ReadDeviceFile through ParseDeviceFile to helpers that check
 * the fields, and an error gains the flash item's number and the file's name on its way up.
 * TakeSnapshot makes a snapshot from a device; to restore one, build the device with the options
 * from SetupOptionsFor, then put the rows in with WriteFlash.
 */
#include <tarnwick/sim/simulated_device_file.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include <tarnwick/support/hex_text.h>
#include <tarnwick/support/json_fields.h>
#include <tarnwick/support/regular_file.h>

namespace tarnwick::sim {
namespace {

using nlohmann::json;

const std::string kFileName = "The simulated device file ";

// A row the demo device does not have would be dropped without a word when the
// flash is written, and a longer one cut.
void RequireRowOfTheDevice(const FlashRow &row) {
  // The arrays come from the default demo configuration, so the check does not depend on the mode
  // or version in the file.
  const std::vector<FlashArray> arrays = DemoDeviceConfig().arrays;
  const auto array = std::ranges::find(arrays, row.array, &FlashArray::id);
  if (array == arrays.end()) {
    throw std::runtime_error("the simulated device has no array " + std::to_string(row.array));
  }
  if (row.row < array->firstRow || row.row > array->lastRow) {
    throw std::runtime_error("array " + std::to_string(row.array) +
                             " of the simulated device has rows " +
                             std::to_string(array->firstRow) + " to " +
                             std::to_string(array->lastRow) + ", not " + std::to_string(row.row));
  }
  if (row.data.size() > array->rowSize) {
    throw std::runtime_error("\"data\" holds " + std::to_string(row.data.size()) +
                             " bytes, more than a row of " + std::to_string(array->rowSize));
  }
}

FlashRow RowFromJson(const json &item) {
  // Braces evaluate from left to right, so of several bad keys the first of array, row and data is
  // the one reported.
  FlashRow row{support::IntegerKey<uint8_t>(item, "array"),
               support::IntegerKey<uint16_t>(item, "row"), support::HexKey(item, "data")};
  RequireRowOfTheDevice(row);
  return row;
}

// No "flash" at all: the flash the version's demo device is made with.
std::vector<FlashRow> FlashFromJson(const json &doc) {
  std::vector<FlashRow> flash;
  if (!doc.contains("flash")) return flash;
  // An empty list leaves the vector empty too, and so means the same as no "flash".
  const json &items = support::ArrayKey(doc, "flash");
  for (size_t i = 0; i < items.size(); ++i) {
    // Messages count from 1: the first element is "flash" item 1.
    const std::string item = "\"flash\" item " + std::to_string(i + 1);
    // Takes the label itself, so it stands outside the try block, which puts the label in front of
    // other errors.
    support::RequireObject(items[i], item);
    try {
      flash.push_back(RowFromJson(items[i]));
    } catch (const std::runtime_error &error) {
      throw std::runtime_error(item + ": " + error.what());
    }
  }
  return flash;
}

DeviceSnapshot FromJson(const json &doc) {
  DeviceSnapshot snapshot;
  snapshot.inBootloader =
      support::ChoiceKey(doc, "mode", {"application", "bootloader"}) == "bootloader";
  snapshot.version = support::IntegerKey<uint16_t>(doc, "version");
  snapshot.flash = FlashFromJson(doc);
  return snapshot;
}

}  // namespace

DeviceSnapshot ParseDeviceFile(std::string_view text, const std::string &name) {
  try {
    // The catch takes std::exception, not just runtime_error, because the JSON library's own
    // exceptions need the file's name as well.
    return FromJson(support::ParseJsonObject(text));
  } catch (const std::exception &error) {
    throw std::runtime_error(kFileName + name + " is not valid: " + error.what());
  }
}

DeviceSnapshot ReadDeviceFile(const std::string &path) {
  if (const std::optional<std::string> kind = support::NotRegularFile(path)) {
    throw std::runtime_error(kFileName + path + " is " + *kind +
                             ", not a regular file; give a JSON file, or a path where one can "
                             "be made");
  }
  const std::optional<std::string> text = support::ReadWholeFile(path);
  if (!text) throw std::runtime_error("Could not open the simulated device file " + path);
  return ParseDeviceFile(*text, path);
}

std::string DeviceFileText(const DeviceSnapshot &snapshot) {
  json flash = json::array();
  for (const FlashRow &row : snapshot.flash) {
    flash.push_back({{"array", row.array}, {"row", row.row}, {"data", support::HexText(row.data)}});
  }
  const json doc = {{"mode", snapshot.inBootloader ? "bootloader" : "application"},
                    {"version", snapshot.version},
                    {"flash", flash}};
  return doc.dump(1) + '\n';
}

void WriteDeviceFile(const std::string &path, const DeviceSnapshot &snapshot) {
  // A whole file or the old one: an interrupted save must not lose the device.
  const std::string temporary = path + ".new";
  {
    // The stream lives in its own block so that it is closed before the rename; Windows can refuse
    // to rename a file that is still open.
    std::ofstream out(temporary, std::ios::trunc);
    out << DeviceFileText(snapshot);
    // The text may still sit in the stream's buffer, so a full disk might show only at the flush.
    // The throw comes before the rename and leaves the old file as it was.
    if (!out.flush()) throw std::runtime_error("Could not write " + temporary);
  }
  // std::filesystem's rename replaces an existing file on Windows too; std::rename does not.
  std::error_code failed;
  std::filesystem::rename(temporary, path, failed);
  if (failed) {
    throw std::runtime_error("Could not replace " + path);
  }
}

DeviceSnapshot TakeSnapshot(const SimulatedDevice &device, const std::vector<FlashArray> &arrays) {
  DeviceSnapshot snapshot;
  // A device that cannot run its application starts in its bootloader anyway.
  snapshot.inBootloader = device.CurrentMode() == Mode::Bootloader || !device.ApplicationValid();
  // 0 stands for a device without a version. SetupOptionsFor skips it, so such a device is made
  // again with the default version.
  snapshot.version = device.ApplicationVersion().value_or(0);
  for (const FlashArray &array : arrays) {
    // The counter is wider than a row number: with a last row of 65535, a uint16_t would wrap to 0
    // and the loop would not end.
    for (uint32_t row = array.firstRow; row <= array.lastRow; ++row) {
      snapshot.flash.push_back(
          {array.id, static_cast<uint16_t>(row), device.Row(array.id, static_cast<uint16_t>(row))});
    }
  }
  return snapshot;
}

SimulatedSetupOptions SetupOptionsFor(const DeviceSnapshot &snapshot) {
  SimulatedSetupOptions options;
  options.startInBootloader = snapshot.inBootloader;
  if (snapshot.version != 0) options.appVersion = snapshot.version;
  return options;
}

void WriteFlash(SimulatedDevice &device, const DeviceSnapshot &snapshot) {
  // Rows that the snapshot does not list keep what the device was made with; an empty flash
  // changes nothing.
  for (const FlashRow &row : snapshot.flash) device.SetRow(row.array, row.row, row.data);
}

}  // namespace tarnwick::sim
