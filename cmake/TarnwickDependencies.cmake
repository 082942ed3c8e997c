# Every outside dependency, found once. A missing one stops the configure step
# with the Debian package that provides it (scripts/deps.sh installs them all).

# pkg-config module <module> as the imported target PkgConfig::<prefix>.
function(tarnwick_require_pkg prefix module package)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT ${prefix}_FOUND)
    message(FATAL_ERROR "${module} not found: install the Debian package ${package} "
                        "(scripts/deps.sh installs every package the build needs)")
  endif()
endfunction()

# A CMake package config, as find_package(<name> CONFIG) finds it.
macro(tarnwick_require_config name package)
  find_package(${name} CONFIG QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} not found: install the Debian package ${package} "
                        "(scripts/deps.sh installs every package the build needs)")
  endif()
endmacro()

find_package(Threads REQUIRED)
tarnwick_require_config(CLI11 libcli11-dev)
tarnwick_require_config(nlohmann_json nlohmann-json3-dev)
if(TARNWICK_TESTS)
  tarnwick_require_config(GTest libgtest-dev)
  include(GoogleTest)
  # The build lists each test program's tests by running it; on a loaded machine
  # that can take longer than CMake's 5 s default and fail the build.
  function(gtest_discover_tests target)
    _gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 ${ARGN})
  endfunction()
endif()

if(WIN32)
  # hidapi's Windows backend is compiled from its source package
  # (scripts/windows/fetch-sources.sh unpacks it).
  set(TARNWICK_HIDAPI_SOURCE_DIR "${PROJECT_SOURCE_DIR}/build/windows-src/hidapi"
      CACHE PATH "Unpacked hidapi source package")
  find_file(TARNWICK_HIDAPI_WINDOWS_SOURCE hid.c
            PATHS ${TARNWICK_HIDAPI_SOURCE_DIR}/windows NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TARNWICK_HIDAPI_WINDOWS_SOURCE)
    message(FATAL_ERROR "hidapi sources not found in ${TARNWICK_HIDAPI_SOURCE_DIR}: "
                        "run scripts/windows/fetch-sources.sh")
  endif()
  # libsodium, built static from its source package by scripts/windows/build.sh.
  set(TARNWICK_SODIUM_DIR "${PROJECT_SOURCE_DIR}/build/windows-deps/install"
      CACHE PATH "Where the Windows build of libsodium is installed")
  find_library(TARNWICK_SODIUM_LIBRARY libsodium.a PATHS ${TARNWICK_SODIUM_DIR}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TARNWICK_SODIUM_LIBRARY)
    message(FATAL_ERROR "libsodium not found in ${TARNWICK_SODIUM_DIR}: run scripts/windows/build.sh")
  endif()
  add_library(tarnwick_sodium STATIC IMPORTED GLOBAL)
  set_target_properties(tarnwick_sodium PROPERTIES
    IMPORTED_LOCATION ${TARNWICK_SODIUM_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TARNWICK_SODIUM_DIR}/include
    INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
  add_library(tarnwick::sodium ALIAS tarnwick_sodium)
  # SQLite's amalgamation, made from Debian's source package by
  # scripts/windows/build.sh; compiled here with the history, its one user.
  set(TARNWICK_SQLITE_AMALGAMATION_DIR "${PROJECT_SOURCE_DIR}/build/windows-deps/sqlite3"
      CACHE PATH "Folder with sqlite3.c and sqlite3.h")
  if(NOT EXISTS ${TARNWICK_SQLITE_AMALGAMATION_DIR}/sqlite3.c)
    message(FATAL_ERROR "sqlite3.c not found in ${TARNWICK_SQLITE_AMALGAMATION_DIR}: "
                        "run scripts/windows/build.sh")
  endif()
  add_library(tarnwick_sqlite3 STATIC ${TARNWICK_SQLITE_AMALGAMATION_DIR}/sqlite3.c)
  add_library(tarnwick::sqlite3 ALIAS tarnwick_sqlite3)
  target_include_directories(tarnwick_sqlite3 SYSTEM PUBLIC ${TARNWICK_SQLITE_AMALGAMATION_DIR})
  target_compile_definitions(tarnwick_sqlite3 PRIVATE SQLITE_DQS=0 SQLITE_OMIT_LOAD_EXTENSION)
  return()
endif()

find_package(PkgConfig REQUIRED)
tarnwick_require_pkg(HIDAPI_HIDRAW hidapi-hidraw libhidapi-dev)
tarnwick_require_pkg(LIBUSB libusb-1.0 libusb-1.0-0-dev)
tarnwick_require_pkg(USBREDIRPARSER libusbredirparser-0.5 libusbredirparser-dev)
tarnwick_require_pkg(SQLITE3 sqlite3 libsqlite3-dev)
tarnwick_require_pkg(SODIUM libsodium libsodium-dev)
add_library(tarnwick::sodium ALIAS PkgConfig::SODIUM)
if(TARNWICK_GTK)
  tarnwick_require_pkg(GTK3 gtk+-3.0 libgtk-3-dev)
  pkg_get_variable(GLIB_COMPILE_RESOURCES gio-2.0 glib_compile_resources)
  if(NOT GLIB_COMPILE_RESOURCES)
    find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
  endif()
endif()
if(TARNWICK_BENCH)
  tarnwick_require_config(benchmark libbenchmark-dev)
endif()
