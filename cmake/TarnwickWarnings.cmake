# Warnings as errors on our own targets only; third-party code keeps its own flags.
function(tarnwick_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
  # GCC 12 reports array-bounds, restrict and stringop-overflow inside
  # libstdc++'s own vector and string code at -O3 (GCC bugs 105329, 105651),
  # never in ours: off there, so that any warning left is one to fix.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-restrict
                                             -Wno-stringop-overflow)
  endif()
endfunction()
