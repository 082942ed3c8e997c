# Runs the console against the simulated device and checks how the run ends.
execute_process(COMMAND ${CONSOLE} --simulate --yes
                OUTPUT_VARIABLE output RESULT_VARIABLE code TIMEOUT 120)
message("${output}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "exit code ${code}, expected 0")
endif()
if(NOT output MATCHES "Device with version 7\\.7\\.1 is up to date!\n$")
  message(FATAL_ERROR "the output does not end with the up-to-date line")
endif()
