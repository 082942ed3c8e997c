# find_package(cybtldr) for other CMake projects: the imported target
# cybtldr::cybtldr carries the library and its include folder.
include(CMakePackageConfigHelpers)
set(cybtldr_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/cybtldr)
install(EXPORT cybtldr-targets NAMESPACE cybtldr:: DESTINATION ${cybtldr_cmake_dir})
configure_package_config_file(cybtldr-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/cybtldr-config.cmake INSTALL_DESTINATION ${cybtldr_cmake_dir})
# Releases of one major version only add to the C API (the SONAME stays).
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/cybtldr-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/cybtldr-config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/cybtldr-config-version.cmake DESTINATION ${cybtldr_cmake_dir})
