# The build's lists against device/models.json: the generated files, the
# programs' help, the demo firmware beside the programs and the committed
# texts that name the models.
# cmake -DSOURCE_DIR=... -DMODELS_DIR=... -DCONSOLE=... -DFLASH=... -P check_build_lists.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/TarnwickModels.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/model_lists.cmake)
tarnwick_read_models(${SOURCE_DIR}/device/models.json)

tarnwick_check_generated_lists(${MODELS_DIR})
foreach(program ${CONSOLE} ${FLASH})
  execute_process(COMMAND ${program} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  get_filename_component(name ${program} NAME)
  if(NOT rc EQUAL 0)
    list(APPEND TARNWICK_MODEL_LIST_PROBLEMS "${name} --help exits with ${rc}")
  endif()
  string(REGEX REPLACE "[ \n]+" " " help "${help}")
  foreach(model IN LISTS TARNWICK_MODELS)
    if(NOT help MATCHES "[^A-Za-z]${model}[^A-Za-z]")
      list(APPEND TARNWICK_MODEL_LIST_PROBLEMS "${name} --help does not name ${model}")
    endif()
  endforeach()
  get_filename_component(folder ${program} DIRECTORY)
  foreach(file IN LISTS TARNWICK_FIRMWARE_FILES)
    if(NOT EXISTS ${folder}/${file})
      list(APPEND TARNWICK_MODEL_LIST_PROBLEMS "no demo firmware ${file} beside ${name}")
    endif()
  endforeach()
endforeach()
execute_process(COMMAND ${CONSOLE} --help OUTPUT_VARIABLE help)
string(REGEX REPLACE "[ \n]+" " " help "${help}")
string(FIND "${help}" "${TARNWICK_FIRMWARE_FILES_COMMAS}" at)
if(at EQUAL -1)
  list(APPEND TARNWICK_MODEL_LIST_PROBLEMS
    "tarnwick-console --help does not list ${TARNWICK_FIRMWARE_FILES_COMMAS}")
endif()

tarnwick_check_committed_lists(${SOURCE_DIR}/README.md ${SOURCE_DIR}/debian/control
  ${SOURCE_DIR}/docs/windows-acceptance.md)
tarnwick_report_problems("The build's model lists")
message(STATUS "every list names ${TARNWICK_MODEL_NAMES_AND}, and no other model")
