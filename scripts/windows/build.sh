#!/usr/bin/env bash
# Cross-compiles the Windows updater (tarnwick.exe), its console program
# (tarnwick-console.exe), the bootloader host DLL and the Windows test
# programs with mingw-w64 into build/windows/bin, and signs what ships.
# googletest, CLI11, libsodium and SQLite are built from Debian's source packages for it.
# Usage: scripts/windows/build.sh [-jN]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
jobs=${1:--j2}  # the machine is shared: two jobs at most
src=$root/build/windows-src
deps=$root/build/windows-deps
out=$root/build/windows
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        "-DCMAKE_C_FLAGS_RELEASE=-O1" "-DCMAKE_CXX_FLAGS_RELEASE=-O1")

for p in hidapi googletest cli11 libsodium sqlite3; do
  [ -d "$src/$p" ] || scripts/windows/fetch-sources.sh "$p"
done

if [ ! -f "$deps/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  # gtest only: no test here uses gmock.
  cmake -S "$src/googletest" -B "$deps/googletest" "${common[@]}" -DBUILD_GMOCK=OFF \
        -DCMAKE_INSTALL_PREFIX="$deps/install" >/dev/null
  cmake --build "$deps/googletest" "$jobs"
  cmake --install "$deps/googletest" >/dev/null
fi
if [ ! -f "$deps/install/share/cmake/CLI11/CLI11Config.cmake" ]; then
  cmake -S "$src/cli11" -B "$deps/cli11" "${common[@]}" -DCLI11_BUILD_TESTS=OFF \
        -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF -DCMAKE_INSTALL_PREFIX="$deps/install" >/dev/null
  cmake --install "$deps/cli11" >/dev/null
fi

if [ ! -f "$deps/install/lib/libsodium.a" ]; then
  # Its own autotools build, static, so that the programs need no DLL of it.
  # The source package has no configure script yet (autoreconf, not its
  # autogen.sh, which would download newer config.sub files).
  if [ ! -x "$src/libsodium/configure" ]; then
    (cd "$src/libsodium" && autoreconf -fi >/dev/null 2>&1)
  fi
  mkdir -p "$deps/libsodium"
  (cd "$deps/libsodium" &&
    "$src/libsodium/configure" --host=x86_64-w64-mingw32 --prefix="$deps/install" \
      --disable-shared --enable-static --disable-dependency-tracking --with-pic=no \
      CFLAGS="-O2" >/dev/null &&
    make "$jobs" >/dev/null && make install >/dev/null)
fi

if [ ! -f "$deps/sqlite3/sqlite3.c" ]; then
  # Debian's source package is SQLite's source tree, without the one-file
  # amalgamation: its own build makes sqlite3.c (with tclsh) on this machine,
  # and the cross build compiles that file (cmake/TarnwickDependencies.cmake).
  command -v tclsh >/dev/null || { echo "missing tclsh: run scripts/deps.sh windows" >&2; exit 1; }
  rm -rf "$deps/sqlite3-build" && mkdir -p "$deps/sqlite3-build" "$deps/sqlite3"
  (cd "$deps/sqlite3-build" && "$src/sqlite3/configure" --disable-tcl >configure.log 2>&1 &&
     make "$jobs" sqlite3.c >make.log 2>&1) ||
    { tail -n 20 "$deps/sqlite3-build"/*.log >&2; exit 1; }
  cp "$deps/sqlite3-build/sqlite3.c" "$deps/sqlite3-build/sqlite3.h" "$deps/sqlite3/"
fi
if [ ! -f "$deps/install/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ]; then
  # Header only: the host's package, copied where the cross build sees nothing else of /usr.
  mkdir -p "$deps/install/include" "$deps/install/share/cmake"
  cp -r /usr/include/nlohmann "$deps/install/include/"
  cp -r /usr/share/cmake/nlohmann_json "$deps/install/share/cmake/"
fi

# hidapi's header and its Windows code come from the source package, through
# the targets transport/ defines.
cmake -S . -B "$out" "${common[@]}" \
      -DTARNWICK_TESTS=ON -DTARNWICK_BENCH=OFF -DTARNWICK_GTK=OFF \
      -DGTest_DIR="$deps/install/lib/cmake/GTest" -DCLI11_DIR="$deps/install/share/cmake/CLI11" \
      -Dnlohmann_json_DIR="$deps/install/share/cmake/nlohmann_json" \
      -DTARNWICK_HIDAPI_SOURCE_DIR="$src/hidapi" -DTARNWICK_SODIUM_DIR="$deps/install" \
      -DTARNWICK_SQLITE_AMALGAMATION_DIR="$deps/sqlite3" \
      -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$out/bin" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine.sh" \
      -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$out" "$jobs"
# Signed as every build is (scripts/windows/sign.sh: a test certificate unless
# a release one is given).
scripts/windows/sign.sh "$out"/bin/{tarnwick,tarnwick-console,tarnwick-flash}.exe "$out/bin/libcybtldr.dll"
echo "Windows build in $out/bin"
