// The --socket path: only a free path or an old socket may be taken, and the
// socket goes when its owner ends.

#include "tarnwick/usbredir/unix_socket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "temp_file.h"

namespace tarnwick::usbredir {
namespace {

namespace fs = std::filesystem;

TEST(UnixSocket, RefusesAPathThatIsNotASocketAndLeavesItAlone) {
  tarnwick::testing::TempFolder temp{"tarnwick-socket"};
  const fs::path file = temp.path() / "notes.txt";
  std::ofstream(file) << "keep me";
  const fs::path folder = temp.path() / "folder";
  fs::create_directory(folder);
  for (const fs::path &path : {file, folder}) {
    SCOPED_TRACE(path);
    try {
      ListenUnix(path.string());
      ADD_FAILURE() << "listened on a path that is not a socket";
    } catch (const std::runtime_error &error) {
      EXPECT_NE(std::string(error.what()).find("is not a socket"), std::string::npos);
    }
  }
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(UnixSocket, ReplacesAnOldSocketAndRemovesItsOwnAtTheEnd) {
  tarnwick::testing::TempFolder temp{"tarnwick-socket"};
  const std::string path = (temp.path() / "redir.sock").string();
  {
    const SocketFile owner(path);
    const Fd first = ListenUnix(path);
    EXPECT_TRUE(fs::is_socket(path));
  }
  EXPECT_FALSE(fs::exists(path));
  { const Fd stale = ListenUnix(path); }  // left behind, as by a killed run
  const SocketFile owner(path);
  EXPECT_NO_THROW(ListenUnix(path));
}

}  // namespace
}  // namespace tarnwick::usbredir
