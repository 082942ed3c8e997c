# Runs at install time: the prefix is only known then (cmake --install --prefix).
# Expects TARNWICK_PC_IN, TARNWICK_PC_OUT, TARNWICK_PC_LIBDIR,
# TARNWICK_PC_INCLUDEDIR and TARNWICK_PC_VERSION from the install code before it.
set(PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(PC_VERSION "${TARNWICK_PC_VERSION}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${TARNWICK_PC_${kind}}")
    set(PC_${kind} "${TARNWICK_PC_${kind}}")
  else()
    set(PC_${kind} "\${prefix}/${TARNWICK_PC_${kind}}")
  endif()
endforeach()
configure_file("${TARNWICK_PC_IN}" "${TARNWICK_PC_OUT}" @ONLY)

if(IS_ABSOLUTE "${TARNWICK_PC_LIBDIR}")
  set(pc_destination "${TARNWICK_PC_LIBDIR}/pkgconfig")
else()
  set(pc_destination "${CMAKE_INSTALL_PREFIX}/${TARNWICK_PC_LIBDIR}/pkgconfig")
endif()
file(INSTALL "${TARNWICK_PC_OUT}" DESTINATION "${pc_destination}")
