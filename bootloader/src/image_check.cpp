#include "image_check.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "failure.h"
#include "hex_decode.h"
#include "row_checksum.h"
#include "row_range.h"

namespace tarnwick::bootloader {

namespace {

// A firmware record may end right after its size member; nothing declared later is required.
constexpr size_t kFirmwareMinSize = offsetof(CyBtldr_Firmware, size) + sizeof(size_t);
constexpr size_t kInfoMinSize = sizeof(CyBtldr_ImageInfo);

// Formatted with snprintf: std::to_string would export its template
// instantiations from the shared library.
template <typename... Args>
std::string Format(const char *format, Args... args) {
  // As long as the record's own text, so a longer message is cut here. Each argument is cast to
  // unsigned, so formats may use only unsigned conversions such as %u.
  char text[sizeof(CyBtldr_Failure::text)];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(args)...);
  return text;
}

constexpr size_t kAllHex = std::string_view::npos;

size_t FirstNonHex(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return i;
  }
  return kAllHex;
}

bool AllHex(std::string_view text) { return FirstNonHex(text) == kAllHex; }

class Check {
 public:
  Check(LineReader &reader, CyBtldr_RowCallback row, void *rowContext, CyBtldr_Failure *failure)
      : reader_(reader), row_(row), rowContext_(rowContext), failure_(failure) {}

  BootloadResult Run(CyBtldr_ImageInfo *info) {
    const BootloadResult result = CheckAll();
    if (info != nullptr && info->structSize >= kInfoMinSize) {
      // The record is filled after a failed check too, with what was gathered up to then; only the
      // caller's structSize survives the copy.
      const uint32_t size = info->structSize;
      *info = info_;
      info->structSize = size;
    }
    return result;
  }

 private:
  BootloadResult CheckAll() {
    if (BootloadResult r = NextLine(); r != Success) {
      return r == EndOfFile ? Fail(EndOfFile, CyBtldr_ImageEmpty, "the file is empty") : r;
    }
    if (BootloadResult r = CheckHeader(); r != Success) return r;
    BootloadResult r = Success;
    while ((r = NextLine()) == Success) {
      if ((r = CheckRow()) != Success) return r;
    }
    // Anything but EndOfFile was already reported by NextLine, so it is passed on without a second
    // Fail.
    if (r != EndOfFile) return r;
    if (info_.rowCount == 0) {
      return Fail(EndOfFile, CyBtldr_ImageNoRows, "the file holds a header and no rows");
    }
    return Success;
  }

  // Returns result unchanged, so callers can report and return in one statement, whether or not
  // there is a usable record.
  BootloadResult Fail(BootloadResult result, CyBtldr_ImageProblem problem,
                      const std::string &text) {
    if (CyBtldr_Failure *failure = UsableFailure(failure_)) {
      SetFailure(failure, result, CyBtldr_WhereFile, "%s", text.c_str());
      failure->problem = problem;
      failure->line = lineNumber_;
      failure->rowsDone = info_.rowCount;
    }
    return result;
  }

  // EndOfFile after the last line; other failures are already reported.
  BootloadResult NextLine() {
    const BootloadResult read = reader_.ReadLine(&size_, line_.data());
    if (read == EndOfFile && reader_.readFailed()) {
      return Fail(FileError, CyBtldr_ImageUnreadable, "the file cannot be read");
    }
    if (read == EndOfFile) return EndOfFile;
    // The reader refuses to read on after a last line without a line break,
    // and so would the runner.
    if (read != Success) {
      return Fail(FileError, CyBtldr_ImageNoFinalLineBreak,
                  "the last line ends without a line break");
    }
    ++lineNumber_;
    // The reader's size ends at a NUL, but the check holds for the whole line.
    size_t raw = reader_.storedChars();
    while (raw > 0 && (line_[raw - 1] == '\r' || line_[raw - 1] == '\n')) --raw;
    raw_ = {line_.data(), raw};
    // The reader delivers a longer line in pieces, and the runner would too.
    if (raw_.size() >= LineReader::kMaxLineChars) {
      return Fail(LengthError, CyBtldr_ImageLineTooLong,
                  Format("the line is longer than %u characters",
                         static_cast<unsigned>(LineReader::kMaxLineChars - 1)));
    }
    return Success;
  }

  std::string_view Text() const { return raw_; }

  BootloadResult CheckHeader() {
    // 10 digits are 5 bytes, the silicon ID and revision; 12 add the checksum type byte. The parse
    // below therefore always has enough bytes.
    if ((size_ != 10 && size_ != 12) || !AllHex(Text())) {
      return Fail(LengthError, CyBtldr_ImageBadHeader,
                  "the header is not 10 or 12 hexadecimal digits");
    }
    // With 10 digits the parser leaves this value alone, so 0 is what gets reported.
    info_.checksumType = 0;
    const BootloadResult parsed = CyBtldr_ParseHeader(size_, line_.data(), &info_.siliconId,
                                                      &info_.siliconRev, &info_.checksumType);
    info_.headerRead = parsed == Success;
    return parsed;
  }

  BootloadResult CheckRow() {
    const std::string_view text = Text();
    if (text.empty()) return Fail(LengthError, CyBtldr_ImageBlankLine, "the line is blank");
    if (text.front() != ':') {
      return Fail(MissingRowMarker, CyBtldr_ImageNoRowMarker, "a row line must start with ':'");
    }
    uint8_t arrayId = 0, checksum = 0;
    uint16_t rowNum = 0, size = 0;
    bool allHex = false;
    // The digits are tested in the decoder's pass; a line that fails either way,
    // or goes on past a NUL, is looked at again whole, so that a character
    // that is not hex is named first.
    const BootloadResult r =
        ParseRow(size_, line_.data(), &arrayId, &rowNum, data_.data(), &size, &checksum, &allHex);
    if (r != Success || !allHex || text.size() != size_) {
      if (const size_t at = FirstNonHex(text.substr(1)); at != kAllHex) {
        return Fail(DataError, CyBtldr_ImageNotHex,
                    Format("a row line holds a character that is not a hexadecimal digit, at "
                           "column %u",
                           static_cast<unsigned>(at + 2)));
      }
      return Fail(r != Success ? r : DataError, CyBtldr_ImageBadRow,
                  std::string("the row does not parse (") + CyBtldr_ResultText(r) + ")");
    }
    if (arrayId >= kArrayCount) {
      return Fail(ArrayOutOfRange, CyBtldr_ImageArrayOutOfRange,
                  Format("the row is for array %u; the bootloader has arrays 0 to 3", arrayId));
    }
    if (RowLineChecksum(arrayId, rowNum, data_.data(), size) != checksum) {
      return Fail(ChecksumMismatch, CyBtldr_ImageRowChecksum,
                  "the row's checksum does not match its bytes");
    }
    if (rowSizes_[arrayId] == kNoRowYet) rowSizes_[arrayId] = size;
    if (rowSizes_[arrayId] != size) {
      return Fail(DataError, CyBtldr_ImageRowSize,
                  Format("the row has %u bytes, other rows of array %u have %u", size, arrayId,
                         static_cast<unsigned>(rowSizes_[arrayId])));
    }
    ++info_.rowCount;
    if (row_ != nullptr) row_(rowContext_, arrayId, rowNum, size);
    return Success;
  }

  LineReader &reader_;
  CyBtldr_RowCallback row_;
  void *rowContext_;
  CyBtldr_Failure *failure_;
  CyBtldr_ImageInfo info_{};
  std::array<char, LineReader::kLineBufferSize> line_{};
  std::array<uint8_t, LineReader::kLineBufferSize> data_{};
  uint32_t size_ = 0;
  std::string_view raw_;  // the whole line in line_, without its line break
  uint32_t lineNumber_ = 0;
  // A row holds at most 377 bytes, so no row has this size.
  static constexpr uint32_t kNoRowYet = UINT32_MAX;
  std::array<uint32_t, kArrayCount> rowSizes_ = {kNoRowYet, kNoRowYet, kNoRowYet, kNoRowYet};
};

}  // namespace

BootloadResult CheckImage(LineReader &reader, CyBtldr_ImageInfo *info, CyBtldr_RowCallback row,
                          void *rowContext, CyBtldr_Failure *failure) {
  ClearFailure(failure);
  return Check(reader, row, rowContext, failure).Run(info);
}

BootloadResult OpenImage(LineReader &reader, const CyBtldr_Firmware *firmware,
                         CyBtldr_Failure *failure) {
  ClearFailure(failure);
  if (firmware == nullptr || firmware->structSize < kFirmwareMinSize ||
      (firmware->path == nullptr && firmware->data == nullptr)) {
    SetFailure(failure, FileError, CyBtldr_WhereFile, "no firmware was given");
    return FileError;
  }
  // Bytes in memory win when both data and path are given.
  if (firmware->data != nullptr) {
    reader.OpenMemory(firmware->data, firmware->size);
    return Success;
  }
  if (reader.Open(firmware->path) != Success) {
    SetFailure(failure, FileError, CyBtldr_WhereFile, "the file cannot be opened");
    // SetFailure does not write problem, so it is set here, again only in a usable record.
    if (CyBtldr_Failure *usable = UsableFailure(failure)) {
      usable->problem = CyBtldr_ImageUnreadable;
    }
    return FileError;
  }
  return Success;
}

}  // namespace tarnwick::bootloader
