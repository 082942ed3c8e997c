/*
 * Turns image options into the text of the file. Render checks the options, then builds the header
 * line and one line per row, taking the bytes from FillRowData, and passes the text on in pieces.
 * Faults are applied while a row line is built, so the row data itself stays intact. CyacdText
 * joins the pieces in a string; WriteCyacd writes them to disk and removes the file if writing
 * fails.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "row_source.h"

namespace tarnwick::tools {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Text is handed on in pieces of about this size, so a large image never
// sits in memory whole on its way to a file.
constexpr size_t kFlushSize = 1 << 20;

void AppendHex(std::string &out, uint8_t byte) {
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0x0F]);
}

void AppendHex16(std::string &out, uint16_t value) {
  AppendHex(out, static_cast<uint8_t>(value >> 8));
  AppendHex(out, static_cast<uint8_t>(value & 0xFF));
}

bool Hits(const std::optional<uint32_t> &faultRow, uint32_t lineIndex) {
  return faultRow && *faultRow == lineIndex;
}

// Array 0, row 1 with data 02 03 gives :00000100020203F8, that is ID, row, length, data and
// checksum.
void BuildRowLine(std::string &line, const CyacdFaults &faults, uint8_t arrayId, uint16_t rowNum,
                  const std::vector<uint8_t> &data, uint32_t lineIndex) {
  line.clear();
  line.push_back(':');
  AppendHex(line, arrayId);
  AppendHex16(line, rowNum);
  AppendHex16(line, static_cast<uint16_t>(data.size()));
  for (uint8_t b : data) AppendHex(line, b);
  uint8_t checksum = RowChecksum(arrayId, rowNum, data);
  if (Hits(faults.badChecksumRow, lineIndex)) ++checksum;
  AppendHex(line, checksum);

  // Each fault leaves the line still well-formed in every other respect.
  if (Hits(faults.lengthMismatchRow, lineIndex)) line.erase(line.size() - 4, 2);
  if (Hits(faults.oddDigitRow, lineIndex)) line.pop_back();
  // The colon counts among the six characters, so it is removed after this cut; in the other order
  // a line with both faults would keep six digits instead of five.
  if (Hits(faults.shortLineRow, lineIndex)) line.resize(6);
  if (Hits(faults.missingColonRow, lineIndex)) line.erase(0, 1);
}

// No colon in front. The default options give 1E9602A80000, or 1E9602A800 with the checksum
// omitted.
void BuildHeaderLine(std::string &line, const CyacdOptions &options) {
  line.clear();
  AppendHex16(line, static_cast<uint16_t>(options.siliconId >> 16));
  AppendHex16(line, static_cast<uint16_t>(options.siliconId & 0xFFFF));
  AppendHex(line, options.siliconRev);
  if (options.checksum != HeaderChecksum::Omitted) {
    AppendHex(line, options.checksum == HeaderChecksum::Crc16 ? 1 : 0);
  }
}

uint64_t TotalRows(const CyacdOptions &options) {
  uint64_t total = 0;
  for (const FlashArray &array : options.arrays) total += array.rowCount;
  return total;
}

// Renders the image line by line and hands the text to flush(const std::string&)
// in pieces; the last piece may be empty.
template <typename Flush>
void Render(const CyacdOptions &options, Flush &&flush) {
  detail::ValidateOptions(options);
  const std::string ending = options.lineEnding == LineEnding::CrLf ? "\r\n" : "\n";
  // With 256 rows the last line is 256; with no rows it is the header, which then loses its line
  // break to noFinalLineBreak.
  const uint64_t lastLine = TotalRows(options);  // the header is line 0
  std::string out;
  out.reserve(kFlushSize + 1024);
  std::string line;

  auto emit = [&](uint64_t lineNumber) {
    out += line;
    if (lineNumber != lastLine || !options.faults.noFinalLineBreak) out += ending;
    if (out.size() >= kFlushSize) {
      flush(out);
      out.clear();
    }
  };

  BuildHeaderLine(line, options);
  emit(0);
  std::vector<uint8_t> data;
  detail::ForEachRow(options, [&](uint8_t arrayId, uint16_t rowNum, uint32_t lineIndex) {
    detail::FillRowData(options, arrayId, rowNum, lineIndex, data);
    BuildRowLine(line, options.faults, arrayId, rowNum, data, lineIndex);
    emit(lineIndex + 1ULL);
  });
  flush(out);
}

}  // namespace

std::string CyacdText(const CyacdOptions &options) {
  std::string text;
  Render(options, [&](const std::string &piece) { text += piece; });
  return text;
}

void WriteCyacd(const CyacdOptions &options, const std::filesystem::path &path) {
  detail::ValidateOptions(options);  // before the file is touched
  // Reads errno first, so callers must leave it as the failed call set it. written is false when
  // opening failed, so a file that could not be opened is not deleted.
  auto fail = [&](const char *what, bool written) {
    const std::string reason = std::strerror(errno);
    std::error_code ignored;
    if (written) std::filesystem::remove(path, ignored);  // no half-written image stays
    throw std::runtime_error(std::string(what) + " " + path.string() + ": " + reason);
  };
  // Opening with wb empties an existing file, which is why the options are checked before.
  std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.string().c_str(), "wb"),
                                              &std::fclose);
  if (!file) fail("Could not create", false);
  Render(options, [&](const std::string &piece) {
    if (std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
      const int writeError = errno;  // closing may overwrite it
      // Closed before fail removes it, as Windows refuses to delete a file that is still open
      // here.
      file.reset();
      errno = writeError;
      fail("Could not write", true);
    }
  });
  // fclose writes out what stdio still buffers, so a full disk may show up only now. release keeps
  // the unique_ptr from closing again.
  if (std::fclose(file.release()) != 0) fail("Could not write", true);
}

}  // namespace tarnwick::tools
