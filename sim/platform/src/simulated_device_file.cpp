#include <tarnwick/sim/simulated_device_file.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include <tarnwick/sim/hex_text.h>

namespace tarnwick::sim {
namespace {

using nlohmann::json;

DeviceSnapshot FromJson(const json &doc) {
  DeviceSnapshot snapshot;
  const std::string mode = doc.at("mode").get<std::string>();
  if (mode != "application" && mode != "bootloader") {
    throw std::runtime_error("mode must be \"application\" or \"bootloader\"");
  }
  snapshot.inBootloader = mode == "bootloader";
  snapshot.version = doc.at("version").get<uint16_t>();
  for (const json &row : doc.value("flash", json::array())) {
    snapshot.flash.push_back({row.at("array").get<uint8_t>(), row.at("row").get<uint16_t>(),
                              ParseHexText(row.at("data").get<std::string>())});
  }
  return snapshot;
}

}  // namespace

DeviceSnapshot ReadDeviceFile(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("Could not open the simulated device file " + path);
  try {
    return FromJson(json::parse(in));
  } catch (const std::exception &error) {
    throw std::runtime_error("The simulated device file " + path +
                             " is not valid: " + error.what());
  }
}

void WriteDeviceFile(const std::string &path, const DeviceSnapshot &snapshot) {
  json flash = json::array();
  for (const FlashRow &row : snapshot.flash) {
    flash.push_back({{"array", row.array}, {"row", row.row}, {"data", HexText(row.data)}});
  }
  const json doc = {{"mode", snapshot.inBootloader ? "bootloader" : "application"},
                    {"version", snapshot.version},
                    {"flash", flash}};
  // A whole file or the old one: an interrupted save must not lose the device.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << doc.dump(1) << '\n';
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
  snapshot.version = device.ApplicationVersion().value_or(0);
  for (const FlashArray &array : arrays) {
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
  for (const FlashRow &row : snapshot.flash) device.SetRow(row.array, row.row, row.data);
}

}  // namespace tarnwick::sim
