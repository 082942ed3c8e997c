#include "tarnwick/updater/firmware_check.h"

#include <array>
#include <cctype>
#include <map>
#include <string_view>

#include <tarnwick/cybtldr.h>

namespace tarnwick {
namespace {

constexpr uint32_t kLineBufferSize = 768;  // what the reader and the parsers expect

bool AllHex(std::string_view text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Two's complement of the 8-bit sum of every byte the row line carries before it.
uint8_t RowChecksum(uint8_t arrayId, uint16_t rowNum, const uint8_t *data, uint16_t size) {
  uint32_t sum = arrayId + (rowNum >> 8) + (rowNum & 0xFF) + (size >> 8) + (size & 0xFF);
  for (uint16_t i = 0; i < size; ++i) sum += data[i];
  return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

class FileCheck {
 public:
  explicit FileCheck(const std::string &path) : path_(path) {}
  ~FileCheck() { CyBtldr_CloseDataFile(); }
  FileCheck(const FileCheck &) = delete;
  FileCheck &operator=(const FileCheck &) = delete;

  uint32_t Run() {
    if (CyBtldr_OpenDataFile(path_.c_str()) != Success)
      throw FirmwareFileError("Could not open file: " + path_);
    if (!NextLine()) Fail("the file is empty");
    CheckHeader();
    while (NextLine()) CheckRow();
    if (rows_ == 0) Fail("the file holds a header and no rows");
    return rows_;
  }

 private:
  [[noreturn]] void Fail(const std::string &problem) const {
    throw FirmwareFileError(path_ + " line " + std::to_string(lineNumber_) + ": " + problem);
  }

  // False at the end of the file; a line the reader cut into pieces (longer
  // than its buffer) reaches the runner as pieces too, and the second fails.
  bool NextLine() {
    const BootloadResult read = CyBtldr_ReadLine(&size_, line_.data());
    if (read == EndOfFile) return false;
    // The reader refuses to read on after a last line without a line break, and so would the
    // runner.
    if (read != Success && lineNumber_ > 0) Fail("the last line ends without a line break");
    if (read != Success) throw FirmwareFileError("Could not read file: " + path_);
    ++lineNumber_;
    return true;
  }

  std::string_view Text() const { return {line_.data(), size_}; }

  void CheckHeader() {
    if ((size_ != 10 && size_ != 12) || !AllHex(Text()))
      Fail("the header is not 10 or 12 hexadecimal digits");
    uint32_t siliconId = 0;
    uint8_t siliconRev = 0, checksumType = 0;
    if (const BootloadResult r =
            CyBtldr_ParseHeader(size_, line_.data(), &siliconId, &siliconRev, &checksumType))
      Fail(std::string("the header does not parse (") + CyBtldr_ResultText(r) + ")");
  }

  void CheckRow() {
    const std::string_view text = Text();
    if (text.empty()) Fail("the line is blank");
    if (text.front() != ':') Fail("a row line must start with ':'");
    if (!AllHex(text.substr(1)))
      Fail("a row line holds a character that is not a hexadecimal digit");
    uint8_t arrayId = 0, checksum = 0;
    uint16_t rowNum = 0, size = 0;
    std::array<uint8_t, kLineBufferSize> data{};
    if (const BootloadResult r = CyBtldr_ParseRowData(size_, line_.data(), &arrayId, &rowNum,
                                                      data.data(), &size, &checksum))
      Fail(std::string("the row does not parse (") + CyBtldr_ResultText(r) + ")");
    if (RowChecksum(arrayId, rowNum, data.data(), size) != checksum)
      Fail("the row's checksum does not match its bytes");
    const auto [known, fresh] = rowSizes_.try_emplace(arrayId, size);
    if (!fresh && known->second != size)
      Fail("the row has " + std::to_string(size) + " bytes, other rows of array " +
           std::to_string(arrayId) + " have " + std::to_string(known->second));
    ++rows_;
  }

  const std::string &path_;
  std::array<char, kLineBufferSize> line_{};
  uint32_t size_ = 0;
  uint32_t lineNumber_ = 0;
  uint32_t rows_ = 0;
  std::map<uint8_t, uint16_t> rowSizes_;
};

}  // namespace

uint32_t CheckFirmwareFile(const std::string &path) { return FileCheck(path).Run(); }

}  // namespace tarnwick
