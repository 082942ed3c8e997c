/*
 * Reads a firmware file, checks it and reports what it holds, as plain text or as JSON.
 * ReadImageInfo fills one ImageInfo: the check gives problem, its summary gives the header fields
 * and arrays, and the loaded bytes give the application descriptor and the signature result. Both
 * writers take an empty problem to mean that the check passed, and show rows and model just for
 * such a file. ReadImageFile is the way in for input that is not a plain file, and returns the
 * whole image in memory.
 */
#include <tarnwick/flash/image_info.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include <tarnwick/cybtldr.hpp>
#include <tarnwick/frontend/interruptible_input.h>

#include <tarnwick/updater/firmware_store.h>

#include "firmware_identity.h"
#include "text_format.h"

namespace tarnwick::flash {
namespace {

// Every value but 1 reads as "sum", so the text cannot tell an unexpected value from 0.
const char *ChecksumTypeName(uint8_t type) { return type == 1 ? "CRC-16" : "sum"; }

// path in the library's encoding (UTF-8); false for one that is no text of it.
bool RegularFile(const std::string &path) {
  // Two kinds of failure end as false here: building the path can throw when the text cannot be
  // converted, while a missing or unreadable file goes into the error code and makes
  // is_regular_file return false.
  try {
    std::error_code ignored;
    return std::filesystem::is_regular_file(
        std::filesystem::path(std::u8string(path.begin(), path.end())), ignored);
  } catch (const std::exception &) {
    return false;
  }
}

// Doubles from 1 until n is reached: 0 and 1 give 1, 5 gives 8, 256 gives 256. n must not exceed
// 2^31, since the next doubling would wrap to 0 and the loop would not end.
uint32_t PowerOfTwoAtLeast(uint32_t n) {
  uint32_t power = 1;
  while (power < n) power <<= 1;
  return power;
}

}  // namespace

std::optional<cybtldr::Image> ReadImageFile(const std::string &path, cybtldr::Failure *failure,
                                            frontend::Interruption *interruption) {
  // Such input is read with the interruption at hand, so that a signal can end a read that would
  // otherwise block. The size limit bounds the memory it may take.
  if (frontend::MayWaitForEver(path)) {
    frontend::InputBytes input =
        frontend::ReadInterruptibly(path, interruption, cybtldr::Image::kDefaultLimit);
    std::optional<cybtldr::Failure> failed;
    if (input.interrupted) {
      failed = cybtldr::Failure::OfFile(FileError, CyBtldr_ImageUnreadable,
                                        "interrupted while reading the file");
    } else if (input.tooLarge) {
      // Shifting by 20 turns the limit from bytes into MiB for the message.
      failed = cybtldr::Failure::OfFile(FileError, CyBtldr_ImageTooLarge,
                                        "the file is larger than " +
                                            std::to_string(cybtldr::Image::kDefaultLimit >> 20) +
                                            " MiB");
    } else if (!input.problem.empty()) {
      failed = cybtldr::Failure::OfFile(FileError, CyBtldr_ImageUnreadable, input.problem);
    }
    if (failed) {
      // failure may be null; the caller then learns only from the empty result that the read
      // failed.
      if (failure != nullptr) *failure = *failed;
      return std::nullopt;
    }
    return cybtldr::Image(std::move(input.bytes), path);
  }
  if (path == "-") return cybtldr::Image::Read(stdin, path, failure);
  return cybtldr::Image::Load(path, failure);
}

// Guesses from row numbers alone, taking arrays to have a power of two of rows. A last row of 255
// means 256 rows and gives no note; a last row of 499 is rounded up to 512 rows and noted as short
// of row 511. It is a hint and fails nothing.
std::vector<std::string> CutShortNotes(const std::vector<ArrayInfo> &arrays) {
  std::vector<std::string> notes;
  for (const ArrayInfo &a : arrays) {
    const uint32_t size = PowerOfTwoAtLeast(uint32_t{a.lastRow} + 1);
    if (a.lastRow + 1u == size) continue;
    notes.push_back("the rows of array " + Hex(a.id, 2) + " end at row " + Hex(a.lastRow, 4) +
                    ", short of row " + Hex(size - 1, 4) + ", the last of an array of " +
                    std::to_string(size) +
                    " rows: the file may be cut short. Compare its size with the original");
  }
  return notes;
}

ImageInfo ReadImageInfo(const std::string &path, frontend::Interruption *interruption,
                        const SignatureOptions *signature) {
  ImageInfo info;
  cybtldr::Failure failure;
  cybtldr::ImageSummary summary;
  // A regular file that opens is checked a line at a time, in constant memory;
  // anything else (standard input, or a file that will not do, for its
  // reason) as the runs read it.
  std::FILE *opened =
      path != "-" && RegularFile(path) ? cybtldr::Image::OpenForReading(path) : nullptr;
  std::optional<cybtldr::Image> image;
  if (opened != nullptr) {
    // The handle has only shown that the file opens. CheckFile and Load both take the path and
    // open it themselves.
    std::fclose(opened);
    failure = cybtldr::Image::CheckFile(path, &summary);
    // The model and the signature need the bytes: a file that passed is read for them.
    cybtldr::Failure ignored;
    // A load that fails here does not change failure: the result of the check stands, and just the
    // model and the signature are absent.
    if (!failure.failed()) image = cybtldr::Image::Load(path, &ignored);
  } else if ((image = ReadImageFile(path, &failure, interruption))) {
    // Reached only with an image in hand; when ReadImageFile returns nothing, it has already put
    // the reason in failure.
    failure = image->Check(&summary);
  }
  if (failure.failed()) {
    info.problem = failure.InFile(path);
  }
  // Copied even after a failed check: headerRead says whether the header fields mean anything, so
  // a file damaged further down can still show its silicon ID.
  info.headerRead = summary.headerRead;
  info.siliconId = summary.siliconId;
  info.siliconRevision = summary.siliconRev;
  info.checksumType = summary.checksumType;
  info.rowCount = summary.rowCount;
  for (const cybtldr::ImageSummary::Array &a : summary.arrays) {
    info.arrays.push_back({a.id, a.firstRow, a.lastRow, a.rowSize, a.rows});
  }
  if (info.problem.empty()) info.notes = CutShortNotes(info.arrays);
  // A regular file that failed its check was not loaded, so it gets neither descriptor nor
  // signature. Input that came through ReadImageFile keeps its image even when Check failed.
  if (image) info.application = ApplicationDescriptorOf(*image);
  if (image && signature != nullptr)
    info.signature = CheckSignature(image->bytes(), path, *signature);
  return info;
}

void PrintImageInfo(std::ostream &out, const std::string &path, const ImageInfo &info) {
  out << "File: " << path << '\n';
  if (info.headerRead) {
    out << "Silicon ID: " << Hex(info.siliconId, 8) << '\n'
        << "Silicon revision: " << Hex(info.siliconRevision, 2) << '\n'
        << "Checksum type: " << ChecksumTypeName(info.checksumType) << '\n';
  }
  // Rows counted up to a damaged line would read as the file's: only a file
  // that passed its check gets its summary.
  if (info.headerRead && info.problem.empty()) {
    for (const ArrayInfo &a : info.arrays) {
      out << "Array " << Hex(a.id, 2) << ": rows " << Hex(a.firstRow, 4) << ".."
          << Hex(a.lastRow, 4) << " (" << a.rows << " rows of " << a.rowSize << " bytes)\n";
    }
    out << "Rows: " << info.rowCount << '\n'
        << "Model: " << FirmwareIdentityText(info.application) << '\n';
  }
  out << "Check: " << (info.problem.empty() ? "passed" : "failed: " + info.problem) << '\n';
  if (info.signature) {
    out << "Signature: " << signing::VerificationText(info.signature->verification);
    if (!info.signature->refusal.empty()) out << " (program refuses it)";
    out << '\n';
  }
  for (const std::string &note : info.notes) out << "Note: " << note << ".\n";
}

nlohmann::json ImageInfoJson(const std::string &path, const ImageInfo &info) {
  nlohmann::json arrays = nlohmann::json::array();
  for (const ArrayInfo &a : info.arrays) {
    arrays.push_back({{"id", a.id},
                      {"first_row", a.firstRow},
                      {"last_row", a.lastRow},
                      {"row_size", a.rowSize},
                      {"rows", a.rows}});
  }
  // These three keys are present in every info object. The ones added below appear only when there
  // is something to say, so a reader must allow for their absence.
  nlohmann::json json{{"event", "info"}, {"file", path}, {"check_passed", info.problem.empty()}};
  if (!info.problem.empty()) json["problem"] = info.problem;
  if (!info.notes.empty()) json["notes"] = info.notes;
  if (info.headerRead) {
    json["silicon_id"] = info.siliconId;
    json["silicon_revision"] = info.siliconRevision;
    json["checksum_type"] = ChecksumTypeName(info.checksumType);
  }
  if (info.headerRead && info.problem.empty()) {
    json["arrays"] = arrays;
    json["rows"] = info.rowCount;
  }
  if (info.signature) {
    const signing::Verification &v = info.signature->verification;
    json["signature"] = signing::VerificationText(v);
    json["signature_accepted"] = info.signature->refusal.empty();
    // The key ID and the trusted comment go out together, and only when the verification names a
    // key.
    if (v.keyId) json["signature_key_id"] = signing::KeyIdText(*v.keyId);
    if (v.keyId) json["signature_trusted_comment"] = v.trustedComment;
  }
  if (info.application && info.problem.empty()) {
    json["product_id"] = info.application->productId;
    // A product ID without a known model still gets product_id and firmware_version; just the
    // model key is left out.
    if (const OstrelModel *model = ModelOfApplication(info.application->productId)) {
      json["model"] = model->name;
    }
    json["firmware_version"] = VersionText(info.application->bcdDevice);
  }
  return json;
}

}  // namespace tarnwick::flash
