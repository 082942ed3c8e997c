# The one version of the project (project() in the top-level CMakeLists.txt),
# handed to the programs as <tarnwick/version.h> through tarnwick::version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
  ${PROJECT_BINARY_DIR}/generated/tarnwick/version.h @ONLY)
add_library(tarnwick_version INTERFACE)
add_library(tarnwick::version ALIAS tarnwick_version)
target_include_directories(tarnwick_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
