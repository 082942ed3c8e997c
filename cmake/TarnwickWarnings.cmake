# Warnings as errors on our own targets only; third-party code keeps its own flags.
function(tarnwick_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
  # GCC 12 reports array-bounds, restrict and stringop-overflow inside
  # libstdc++'s own vector and string code at -O3 (GCC bugs 105329, 105651):
  # still shown, no longer fatal there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=restrict
                                             -Wno-error=stringop-overflow)
  endif()
endfunction()
