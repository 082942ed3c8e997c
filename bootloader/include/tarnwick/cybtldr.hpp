// The bootloader host for C++ programs: contexts that free themselves, images
// as bytes read once, failures as values. A thin layer over cybtldr.h, in this
// header only, so that it adds no C++ symbols to the library.
#ifndef TARNWICK_CYBTLDR_HPP
#define TARNWICK_CYBTLDR_HPP

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "cybtldr.h"

namespace tarnwick::cybtldr {

enum class Action {
    Program = CyBtldr_ActionProgram,
    Erase = CyBtldr_ActionErase,
    Verify = CyBtldr_ActionVerify
};

enum class Where {
    None = CyBtldr_WhereNone,
    File = CyBtldr_WhereFile,
    Link = CyBtldr_WhereLink,
    Device = CyBtldr_WhereDevice
};

// What failed, where, and at which line or row; result Success when nothing did.
struct Failure {
    BootloadResult result = Success;
    Where where = Where::None;
    CyBtldr_ImageProblem problem = CyBtldr_ImageFine;
    uint32_t line = 0;  // of the image, 1 is the header; 0: none
    std::optional<uint8_t> arrayId;
    std::optional<uint16_t> rowNum;
    uint32_t rowsDone = 0;
    std::string text;  // one line in English

    bool failed() const { return result != Success; }
    bool aborted() const { return result == Aborted; }

    // "<name> line N: <text>", or "<name>: <text>" without a line: a file's
    // problem as programs show it.
    std::string InFile(const std::string &name) const {
        if (line == 0) return name + ": " + text;
        return name + " line " + std::to_string(line) + ": " + text;
    }

    static Failure From(const CyBtldr_Failure &record) {
        Failure failure;
        failure.result = record.result;
        failure.where = static_cast<Where>(record.where);
        failure.problem = static_cast<CyBtldr_ImageProblem>(record.problem);
        failure.line = record.line;
        if (record.arrayId >= 0) failure.arrayId = static_cast<uint8_t>(record.arrayId);
        if (record.rowNum >= 0) failure.rowNum = static_cast<uint16_t>(record.rowNum);
        failure.rowsDone = record.rowsDone;
        failure.text = record.text;
        return failure;
    }

    static Failure OfFile(BootloadResult result, CyBtldr_ImageProblem problem, std::string text) {
        Failure failure;
        failure.result = result;
        failure.where = Where::File;
        failure.problem = problem;
        failure.text = std::move(text);
        return failure;
    }
};

// What carries the packets: the HID link, the simulated device, test fakes.
// Every call returns 0 on success and a nonzero value (the run passes it on
// with CommunicationErrorFlag) on failure; none may throw.
class Transport {
   public:
    virtual ~Transport() = default;

    virtual int32_t Open() { return 0; }
    virtual int32_t Close() { return 0; }
    // Fills the whole buffer with the next response (zero-padded when shorter).
    virtual int32_t Read(std::span<uint8_t> buffer) = 0;
    virtual int32_t Write(std::span<const uint8_t> packet) = 0;
    // The longest packet the library may build for this transport.
    virtual uint32_t MaxPacketLength() const = 0;
};

// Told after each row that was handled, on the run's thread.
using RowProgress = std::function<void(uint8_t arrayId, uint16_t rowNum)>;

// What the strict check learns of an image.
struct ImageSummary {
    struct Array {
        uint8_t id = 0;
        uint16_t firstRow = 0;
        uint16_t lastRow = 0;
        uint16_t rowSize = 0;
        uint32_t rows = 0;
    };
    bool headerRead = false;  // the three below are the header's
    uint32_t siliconId = 0;
    uint8_t siliconRev = 0;
    uint8_t checksumType = 0;   // 1: CRC-16, anything else the byte sum
    uint32_t rowCount = 0;      // rows that passed (all of them when the check did)
    std::vector<Array> arrays;  // in the order the image first names them
};

// A whole .cyacd image in memory, read once: checked, summarised and
// programmed from the same bytes. Copies share the bytes.
class Image {
   public:
    // The largest file Load takes: far above any real image, and small enough
    // to hold in memory.
    static constexpr size_t kDefaultLimit = 64u << 20;

    Image() = default;
    Image(std::vector<uint8_t> bytes, std::string name)
        : bytes_(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))),
          name_(std::move(name)) {}

    // Reads all of file (a regular file, a pipe, standard input) and names the
    // image name; nullopt with *failure set when it cannot be read or is larger
    // than limit.
    static std::optional<Image> Read(std::FILE *file, std::string name, Failure *failure,
                                     size_t limit = kDefaultLimit) {
        std::vector<uint8_t> bytes;
        // A file whose size is known is held once, not grown by doubling (a pipe's is not).
        if (const long size = SizeLeft(file); size > 0 && static_cast<size_t>(size) <= limit) {
            bytes.reserve(static_cast<size_t>(size));
        }
        uint8_t chunk[1 << 16];
        for (;;) {
            const size_t got = std::fread(chunk, 1, sizeof chunk, file);
            if (bytes.size() + got > limit) {
                return Fail(failure, FileError, CyBtldr_ImageTooLarge,
                            "the file is larger than " + std::to_string(limit >> 20) + " MiB");
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
            if (got < sizeof chunk) break;
        }
        if (std::ferror(file)) {
            const int error = errno;
            return Fail(failure, FileError, CyBtldr_ImageUnreadable,
                        std::string("the file cannot be read: ") + std::strerror(error));
        }
        return Image(std::move(bytes), std::move(name));
    }

    // path in the library's encoding (UTF-8 on Windows, see cybtldr.h).
    static std::FILE *OpenForReading(const std::string &path) {
#if defined(_WIN32)
        try {
            const std::filesystem::path wide(std::u8string(path.begin(), path.end()));
            return _wfopen(wide.c_str(), L"rb");
        } catch (const std::exception &) {  // not UTF-8
            errno = EILSEQ;
            return nullptr;
        }
#else
        return std::fopen(path.c_str(), "rb");
#endif
    }

    // Opens path and reads it whole, as Read does.
    static std::optional<Image> Load(const std::string &path, Failure *failure,
                                     size_t limit = kDefaultLimit) {
        std::FILE *file = OpenForReading(path);
        if (file == nullptr) {
            const int error = errno;
            return Fail(failure, FileError, CyBtldr_ImageUnreadable,
                        std::string("the file cannot be opened: ") + std::strerror(error));
        }
        std::optional<Image> image = Read(file, path, failure, limit);
        std::fclose(file);
        return image;
    }

    std::span<const uint8_t> bytes() const {
        return bytes_ ? std::span<const uint8_t>(*bytes_) : std::span<const uint8_t>();
    }
    const std::string &name() const { return name_; }

    // The library's record for these bytes, named by name() (the application
    // number of a name ending in "_<hex digit>.<ext>"); strict: checked whole
    // before a run touches the device.
    CyBtldr_Firmware Record(bool strict = false) const {
        const std::span<const uint8_t> data = bytes();
        static const uint8_t kNone = 0;
        return {sizeof(CyBtldr_Firmware), strict ? CYBTLDR_FIRMWARE_STRICT : 0u, name_.c_str(),
                data.empty() ? &kNone : data.data(), data.size()};
    }

    // The strict check (see CyBtldr_CheckImage); *summary gets what came before
    // the first problem, all of the image when there is none.
    Failure Check(ImageSummary *summary = nullptr) const { return CheckRecord(Record(), summary); }

    // The same check of a file by its path, read a line at a time in constant
    // memory, for a caller that needs no bytes to program from.
    static Failure CheckFile(const std::string &path, ImageSummary *summary = nullptr) {
        const CyBtldr_Firmware firmware{sizeof(CyBtldr_Firmware), 0u, path.c_str(), nullptr, 0};
        return CheckRecord(firmware, summary);
    }

   private:
    static Failure CheckRecord(const CyBtldr_Firmware &firmware, ImageSummary *summary) {
        CyBtldr_ImageInfo info{};
        info.structSize = sizeof info;
        CyBtldr_Failure record{};
        record.structSize = sizeof record;
        ImageSummary found;
        const BootloadResult result = CyBtldr_CheckImage(&firmware, &info, AddRow, &found, &record);
        if (summary != nullptr) {
            found.headerRead = info.headerRead != 0;
            found.siliconId = info.siliconId;
            found.siliconRev = info.siliconRev;
            found.checksumType = info.checksumType;
            found.rowCount = info.rowCount;
            *summary = std::move(found);
        }
        return result == Success ? Failure() : Failure::From(record);
    }

    // What is left of a file that can seek; -1 for one that cannot.
    static long SizeLeft(std::FILE *file) {
        const long at = std::ftell(file);
        if (at < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
        const long end = std::ftell(file);
        if (std::fseek(file, at, SEEK_SET) != 0) return -1;
        return end - at;
    }

    static std::optional<Image> Fail(Failure *failure, BootloadResult result,
                                     CyBtldr_ImageProblem problem, std::string text) {
        if (failure != nullptr) *failure = Failure::OfFile(result, problem, std::move(text));
        return std::nullopt;
    }

    static void AddRow(void *context, uint8_t arrayId, uint16_t rowNum, uint16_t size) {
        std::vector<ImageSummary::Array> &arrays = static_cast<ImageSummary *>(context)->arrays;
        ImageSummary::Array *array = nullptr;
        for (ImageSummary::Array &a : arrays)
            if (a.id == arrayId) array = &a;
        if (array == nullptr)
            array = &arrays.emplace_back(ImageSummary::Array{arrayId, rowNum, rowNum, size, 0});
        if (rowNum < array->firstRow) array->firstRow = rowNum;
        if (rowNum > array->lastRow) array->lastRow = rowNum;
        ++array->rows;
    }

    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    std::string name_;
};

// The application an image is for: 0..254, none, or as its name says.
inline constexpr int32_t kNoApplication = CYBTLDR_APPLICATION_NONE;
inline constexpr int32_t kApplicationFromName = CYBTLDR_APPLICATION_FROM_NAME;

// One bootload's state, freed with the object. One thread drives it; Abort
// may come from any thread.
class Context {
   public:
    Context() : context_(CyBtldr_CreateContext()) {
        if (context_ == nullptr) throw std::bad_alloc();
    }
    ~Context() { CyBtldr_DestroyContext(context_); }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    // Ends the run under way before its next row, or the next run before its
    // first row when none is under way.
    void Abort() {
        {
            std::lock_guard lock(stopMutex_);
            stop_.request_stop();
        }
        CyBtldr_AbortContext(context_);
    }

    // Stopped by Abort, for a transport that waits for the device: a read on a
    // silent device can give up at once instead of running out its time. Each
    // run that was aborted leaves a fresh one for the next.
    std::stop_token StopToken() const {
        std::lock_guard lock(stopMutex_);
        return stop_.get_token();
    }

    // Applies image (checked whole first when strict) through transport.
    // application: 0..254, kNoApplication or kApplicationFromName. A progress callback that throws
    // aborts the run, and its exception comes out of Run.
    Failure Run(Action action, const Image &image, int32_t application, Transport &transport,
                const RowProgress &progress = {}, bool strict = false) {
        Call call{transport, progress, this, nullptr};
        const CyBtldr_Transport record{
            sizeof(CyBtldr_Transport),  &call, OpenThrough, CloseThrough, ReadThrough, WriteThrough,
            transport.MaxPacketLength()};
        const CyBtldr_Firmware firmware = image.Record(strict);
        CyBtldr_Failure failure{};
        failure.structSize = sizeof failure;
        const BootloadResult result =
            CyBtldr_RunAction(context_, static_cast<CyBtldr_Action>(action), &firmware, application,
                              &record, progress ? ProgressThrough : nullptr, &call, &failure);
        {
            std::lock_guard lock(stopMutex_);
            if (stop_.stop_requested()) stop_ = std::stop_source();
        }
        if (call.error) std::rethrow_exception(call.error);
        failure.result = result;
        return Failure::From(failure);
    }

    CyBtldr_Context *get() const { return context_; }

   private:
    struct Call {
        Transport &transport;
        const RowProgress &progress;
        Context *owner;
        std::exception_ptr error;
    };

    mutable std::mutex stopMutex_;
    std::stop_source stop_;

    static Call &CallOf(void *context) { return *static_cast<Call *>(context); }
    static int32_t OpenThrough(void *context) { return CallOf(context).transport.Open(); }
    static int32_t CloseThrough(void *context) { return CallOf(context).transport.Close(); }
    static int32_t ReadThrough(void *context, uint8_t *buffer, int32_t count) {
        if (buffer == nullptr || count < 0) return -1;
        return CallOf(context).transport.Read({buffer, static_cast<size_t>(count)});
    }
    static int32_t WriteThrough(void *context, const uint8_t *buffer, int32_t count) {
        if (buffer == nullptr || count < 0) return -1;
        return CallOf(context).transport.Write({buffer, static_cast<size_t>(count)});
    }
    static void ProgressThrough(void *context, uint8_t arrayId, uint16_t rowNum) {
        Call &call = CallOf(context);
        try {
            call.progress(arrayId, rowNum);
        } catch (...) {
            // No exception may cross the library's C frames.
            call.error = std::current_exception();
            call.owner->Abort();
        }
    }

    CyBtldr_Context *context_;
};

}  // namespace tarnwick::cybtldr

#endif  // TARNWICK_CYBTLDR_HPP
