// Files with given contents in the temporary folder, removed again at the
// end of the test.
#ifndef TARNWICK_TESTS_TEMP_FILE_H
#define TARNWICK_TESTS_TEMP_FILE_H

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tarnwick::testing {

class TempFile {
public:
    explicit TempFile(std::string_view contents, std::string_view name = "image.cyacd") {
        // The process ID keeps test programs running side by side apart, the counter keeps files
        // within one program apart, even when they share a name.
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("tarnwick-test-" + std::to_string(Pid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        path_ = dir_ / std::string(name);
        // The unnamed stream closes at the end of this statement, so the contents are written out
        // before a test opens the path. Binary mode keeps line ends as given.
        std::ofstream(path_, std::ios::binary) << contents;
    }
    ~TempFile() {
        // With an error code remove_all reports a file system error instead of throwing, which
        // would end the program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // A copy would remove the folder while the other object still names it.
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    static long Pid();
    std::filesystem::path dir_;
    std::filesystem::path path_;
};

}  // namespace tarnwick::testing

#ifdef _WIN32
#include <process.h>
inline long tarnwick::testing::TempFile::Pid() { return _getpid(); }
#else
#include <unistd.h>
inline long tarnwick::testing::TempFile::Pid() { return static_cast<long>(getpid()); }
#endif

#endif  // TARNWICK_TESTS_TEMP_FILE_H
