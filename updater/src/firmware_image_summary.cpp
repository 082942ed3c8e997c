#include "tarnwick/updater/firmware_image_summary.h"

#include <cstdint>
#include <stdexcept>

#include "tarnwick/cybtldr.h"

namespace tarnwick::firmware {

namespace {

[[noreturn]] void Fail(const char *text, const std::string &path) {
    throw std::runtime_error(text + path);
}

[[noreturn]] void CloseAndFail(const char *text, const std::string &path) {
    CyBtldr_CloseDataFile();
    Fail(text, path);
}

}  // namespace

FirmwareImageSummary::FirmwareImageSummary(const std::string &path) {
    if (CyBtldr_OpenDataFile(path.c_str()) != Success) Fail("Could not open file: ", path);
    char line[768];
    uint32_t length = 0;
    if (CyBtldr_ReadLine(&length, line) != Success) CloseAndFail("Could not read file: ", path);
    uint32_t siliconId = 0;
    uint8_t siliconRev = 0;
    uint8_t checksumType = 0;
    if (CyBtldr_ParseHeader(length, line, &siliconId, &siliconRev, &checksumType) != Success) {
        CloseAndFail("Premature end of file: ", path);
    }
    siliconId_ = siliconId;
    while (CyBtldr_ReadLine(&length, line) == Success) {
        if (rowCount_ < INT32_MAX) ++rowCount_;  // a file of billions of blank lines
    }
    CyBtldr_CloseDataFile();  // a failure to close changes nothing for the caller
}

}  // namespace tarnwick::firmware
