/*
 * Runs the data file functions over temporary files and compares what they deliver, call by call,
 * with literal lists or a simple model. ReadAll opens a file, records results and lines up to the
 * failure, and closes it; the table cases and the generated files go through it. Open, read and
 * close share one process-wide current file, so a test ends with that file closed or with an open
 * that failed. The last test gives separate LineReader objects their own files beside the current
 * one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "line_reader.h"
#include "tarnwick/cybtldr.h"
#include "temp_file.h"

namespace {

using tarnwick::bootloader::LineReader;
using tarnwick::testing::TempFile;

struct Read {
  BootloadResult result;
  std::string line;
  bool operator==(const Read &) const = default;
};

void PrintTo(const Read &r, std::ostream *os) {
  *os << "{" << r.result << ", \"" << r.line.size() << " chars: " << r.line.substr(0, 40) << "\"}";
}

// Reads until the first FileError (included), and one call beyond it.
std::vector<Read> ReadAll(const std::string &path) {
  std::vector<Read> reads;
  EXPECT_EQ(CyBtldr_OpenDataFile(path.c_str()), Success);
  char buffer[768];
  for (;;) {
    // 99 is a value the reader must overwrite: the check below wants 0 for each result other than
    // Success, so a size left alone shows up.
    uint32_t size = 99;
    const BootloadResult r = CyBtldr_ReadLine(&size, buffer);
    reads.push_back({r, std::string(buffer, r == Success ? size : 0)});
    if (r != Success) {
      EXPECT_EQ(size, 0u);
    }
    if (r == FileError) break;
  }
  uint32_t size = 99;
  // EndOfFile did not stop the loop, only FileError did. One more call shows that the failure
  // stays, which is why the expected lists end in two kFail entries.
  reads.push_back({CyBtldr_ReadLine(&size, buffer), std::string()});
  EXPECT_EQ(CyBtldr_CloseDataFile(), Success);
  return reads;
}

Read Ok(std::string line) { return {Success, std::move(line)}; }
const Read kEnd{EndOfFile, ""};
const Read kFail{FileError, ""};

struct SplitCase {
  const char *name;
  std::string contents;
  std::vector<Read> expected;
};
void PrintTo(const SplitCase &c, std::ostream *out) { *out << c.name; }

std::string Chars(size_t n, char c = 'A') { return std::string(n, c); }

class ReadLineSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ReadLineSplitting, DeliversLinesThenEndOfFileThenFileError) {
  const TempFile file(GetParam().contents);
  EXPECT_EQ(ReadAll(file.str()), GetParam().expected);
}

// EndOfFile is expected where a call finds no characters left. AB, LF, CD runs into the end while
// looking for more, so FileError follows CD at once; 767 characters fill a piece exactly, so the
// next call still gives EndOfFile. On the piece boundary, 766 characters and CR LF make one line
// because the pair counts as one character, while with CR CR LF the first CR is character 767 and
// the LF left over becomes an empty line.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadLineSplitting,
    ::testing::Values(
        SplitCase{"Lf", "AB\nCD\n", {Ok("AB"), Ok("CD"), kEnd, kFail, kFail}},
        SplitCase{"NoFinalLf", "AB\nCD", {Ok("AB"), Ok("CD"), kFail, kFail}},
        SplitCase{"Empty", "", {kEnd, kFail, kFail}},
        SplitCase{"CrLf", "AB\r\nCD\r\n", {Ok("AB"), Ok("CD"), kEnd, kFail, kFail}},
        SplitCase{"CrCrLf", "AB\r\r\nCD\n", {Ok("AB"), Ok("CD"), kEnd, kFail, kFail}},
        SplitCase{"OnlyTerminators", "\n\r\n\r\r\n", {Ok(""), Ok(""), Ok(""), kEnd, kFail, kFail}},
        SplitCase{"CrInsideStays", "A\rB\n", {Ok("A\rB"), kEnd, kFail, kFail}},
        SplitCase{"LoneCrAtEnd", "AB\r", {Ok("AB"), kFail, kFail}},
        SplitCase{"NulShortensLine",
                  std::string("AB\0CD\nEF\n", 9),
                  {Ok("AB"), Ok("EF"), kEnd, kFail, kFail}},
        SplitCase{"LongLineInPieces",
                  Chars(800) + "\n",
                  {Ok(Chars(767)), Ok(Chars(33)), kEnd, kFail, kFail}},
        SplitCase{"FullPieceThenEmptyLine",
                  Chars(767) + "\n",
                  {Ok(Chars(767)), Ok(""), kEnd, kFail, kFail}},
        SplitCase{"CrLfOnPieceBoundaryIsOneLf",
                  Chars(766) + "\r\n" + "B\n",
                  {Ok(Chars(766)), Ok("B"), kEnd, kFail, kFail}},
        SplitCase{"CrCrLfOnPieceBoundary",
                  Chars(766) + "\r\r\n",
                  {Ok(Chars(766)), Ok(""), kEnd, kFail, kFail}},
        SplitCase{"FullPieceAtEndOfFile", Chars(767), {Ok(Chars(767)), kEnd, kFail, kFail}}),
    [](const auto &p) { return std::string(p.param.name); });

// Straightforward model of the reader: CR LF becomes LF, then lines of at
// most 767 characters end after an LF; NUL cuts, trailing CR/LF stripped.
std::vector<Read> ModelReads(const std::string &raw) {
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text += raw[i];
  }
  std::vector<Read> reads;
  size_t pos = 0;
  bool ranIntoEnd = false;
  while (!ranIntoEnd) {
    std::string piece;
    while (piece.size() < 767 && pos < text.size()) {
      piece += text[pos++];
      if (piece.back() == '\n') break;
    }
    // True when the piece stopped for want of characters, not at an LF or at its full length. With
    // "AB" left this is true and the reads end without kEnd; with 767 characters left it is false,
    // and the next round finds nothing and adds kEnd.
    ranIntoEnd =
        pos == text.size() && (piece.empty() || piece.back() != '\n') && piece.size() < 767;
    if (piece.empty()) {
      reads.push_back(kEnd);
      break;
    }
    // The NUL cut comes before the stripping, so a CR that stood just before the NUL is stripped
    // too. Without a NUL, find gives npos and the piece stays whole.
    piece = piece.substr(0, piece.find('\0'));
    while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n')) piece.pop_back();
    reads.push_back(Ok(piece));
  }
  reads.push_back(kFail);
  reads.push_back(kFail);
  return reads;
}

// Large files cross the reader's internal read boundaries at every kind of
// character; the result must not depend on where they fall.
TEST(ReadLine, MatchesModelOnLargeFilesOfCrLfAndLongLines) {
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    const size_t size = 1000 + rng() % 300000;
    // The odds run through 1, 301, 601 and 901. At 1 the four picks are equally likely, so breaks
    // are everywhere; at 901 an LF comes about once in 600 characters, and many lines outgrow one
    // piece.
    const int lineBreakOdds = 1 + round % 4 * 300;  // short lines to lines of several pieces
    std::string raw;
    raw.reserve(size);
    while (raw.size() < size) {
      const unsigned pick = rng() % (lineBreakOdds + 3);
      raw += pick == 0 ? '\n' : pick == 1 ? '\r' : pick == 2 ? "\r\n"[rng() % 2] : 'x';
    }
    const TempFile file(raw);
    ASSERT_EQ(ReadAll(file.str()), ModelReads(raw)) << "round " << round;
  }
}

// A CR LF pair that ends a full 767-character piece counts as one LF even
// when it is split across any power-of-two file offset, wherever the reader's
// own reads happen to end.
TEST(ReadLine, JoinsCrLfSplitAtAnyReadBoundary) {
  std::string raw;
  // For 2048 the line starts at offset 1281: the 766 y fill 1281 to 2046, CR is at 2047 and LF at
  // 2048. The filler breaks every 100 characters, and the LF just ahead of the line makes its
  // first y the start of a new piece.
  for (size_t boundary = 2048; boundary <= (1u << 20); boundary *= 2) {
    const size_t lineStart = boundary - 1 - 766;
    while (raw.size() + 1 < lineStart) raw += raw.size() % 100 == 99 ? '\n' : 'x';
    raw += '\n';
    raw += std::string(766, 'y') + "\r\n";  // the CR sits at boundary - 1
  }
  const TempFile file(raw);
  ASSERT_EQ(ReadAll(file.str()), ModelReads(raw));
}

TEST(ReadLine, NeverWritesPastItsLineBuffer) {
  const TempFile file(Chars(2000) + "\n");
  ASSERT_EQ(CyBtldr_OpenDataFile(file.str().c_str()), Success);
  char buffer[1024];
  // 0x5A is neither the 'A' of the file nor NUL, so a write behind the 768 bytes that hold 767
  // characters and the ending NUL is seen.
  std::memset(buffer, 0x5A, sizeof buffer);
  uint32_t size = 0;
  ASSERT_EQ(CyBtldr_ReadLine(&size, buffer), Success);
  EXPECT_EQ(size, 767u);
  EXPECT_EQ(buffer[767], '\0');
  for (size_t i = 768; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0x5A) << i;
  CyBtldr_CloseDataFile();
}

TEST(ReadLine, GivesFileErrorWithoutCurrentFile) {
  char buffer[768];
  uint32_t size = 5;
  EXPECT_EQ(CyBtldr_ReadLine(&size, buffer), FileError);
  EXPECT_EQ(size, 0u);

  const TempFile file("AB\n");
  ASSERT_EQ(CyBtldr_OpenDataFile(file.str().c_str()), Success);
  ASSERT_EQ(CyBtldr_CloseDataFile(), Success);
  size = 5;
  EXPECT_EQ(CyBtldr_ReadLine(&size, buffer), FileError);
  EXPECT_EQ(size, 0u);
}

TEST(OpenDataFile, MissingFileGivesFileErrorAndLeavesNoneCurrent) {
  const TempFile file("AB\n");
  ASSERT_EQ(CyBtldr_OpenDataFile(file.str().c_str()), Success);
  // The failing open must drop the file opened before it. If that one stayed current, the read at
  // the end would deliver AB.
  EXPECT_EQ(CyBtldr_OpenDataFile((file.str() + ".missing").c_str()), FileError);
  EXPECT_EQ(CyBtldr_OpenDataFile(nullptr), FileError);
  char buffer[768];
  uint32_t size = 0;
  EXPECT_EQ(CyBtldr_ReadLine(&size, buffer), FileError);
}

TEST(OpenDataFile, ReplacesAStillCurrentFile) {
  const TempFile first("FIRST\n");
  const TempFile second("SECOND\n");
  ASSERT_EQ(CyBtldr_OpenDataFile(first.str().c_str()), Success);
  ASSERT_EQ(CyBtldr_OpenDataFile(second.str().c_str()), Success);
  char buffer[768];
  uint32_t size = 0;
  ASSERT_EQ(CyBtldr_ReadLine(&size, buffer), Success);
  EXPECT_EQ(std::string(buffer, size), "SECOND");
  EXPECT_EQ(CyBtldr_CloseDataFile(), Success);
}

TEST(CloseDataFile, SucceedsWithNoCurrentFileAlsoTwice) {
  EXPECT_EQ(CyBtldr_CloseDataFile(), Success);
  EXPECT_EQ(CyBtldr_CloseDataFile(), Success);
}

std::string Line(LineReader &reader) {
  char buffer[768];
  uint32_t size = 0;
  const BootloadResult r = reader.ReadLine(&size, buffer);
  return r == Success ? std::string(buffer, size) : "result " + std::to_string(r);
}

// Readers of their own, as the firmware summary and tests use them: each has
// its file and its reading position, and the current data file is none of them.
TEST(LineReader, EachReaderKeepsItsOwnFileAndPosition) {
  const TempFile first("A1\nA2\n");
  const TempFile second("B1\nB2\n");
  const TempFile current("C1\nC2\n");
  ASSERT_EQ(CyBtldr_OpenDataFile(current.str().c_str()), Success);
  auto a = std::make_unique<LineReader>();
  auto b = std::make_unique<LineReader>();
  ASSERT_EQ(a->Open(first.str().c_str()), Success);
  ASSERT_EQ(b->Open(second.str().c_str()), Success);
  EXPECT_EQ(Line(*a), "A1");
  EXPECT_EQ(Line(*b), "B1");
  EXPECT_EQ(Line(*a), "A2");
  EXPECT_EQ(b->Close(), Success);
  // Closing b leaves it without a file, which gives result 1, while a has only used up its lines
  // and gives result 2.
  EXPECT_EQ(Line(*b), "result 1");
  EXPECT_EQ(Line(*a), "result 2");
  a.reset();  // closes its file
  char buffer[768];
  uint32_t size = 0;
  ASSERT_EQ(CyBtldr_ReadLine(&size, buffer), Success);
  EXPECT_EQ(std::string(buffer, size), "C1");
  EXPECT_EQ(CyBtldr_CloseDataFile(), Success);
}

}  // namespace
