# The models file's mistakes stop the configure with a message that names
# them, and the names are joined as the texts have them.
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -P models_file_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/TarnwickModels.cmake)
set(problems)

# words... | joined with "or"
foreach(case "Ash|Ash" "Ash;Birch|Ash or Birch" "Ash;Birch;Cedar|Ash, Birch or Cedar")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts -1 want)
  list(POP_BACK parts)
  tarnwick_join_words(got or ${parts})
  if(NOT got STREQUAL want)
    list(APPEND problems "joining '${parts}' gives '${got}', not '${want}'")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/read.cmake
  "cmake_minimum_required(VERSION 3.25)\ninclude(${SOURCE_DIR}/cmake/TarnwickModels.cmake)\ntarnwick_read_models(\${MODELS})\n")
file(READ ${SOURCE_DIR}/device/models.json good)
string(JSON first_app GET "${good}" models 0 applicationProductId)
string(JSON first_name GET "${good}" models 0 name)
# string(JSON ... SET|REMOVE ...) arguments, spaced | what the message must say
set(cases
  "SET models 0 applicationProductId \"0x19\"|applicationProductId is \"0x19\""
  "SET models 1 bootloaderProductId \"${first_app}\"|product ID ${first_app} of"
  "SET models 1 name \"${first_name}\"|model ${first_name} is listed twice"
  "SET models 0 name \"lower\"|model name \"lower\" must be a capitalised word"
  "REMOVE models 0 firmwareFile|no models.0.firmwareFile"
  "SET models 0 firmwareFile \"../up.cyacd\"|must be a plain NAME.cyacd"
  "SET currentVersions []|\"currentVersions\" must list at least one version"
  "SET vendorId \"7C2E\"|vendorId is \"7C2E\"")
set(i 0)
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} change)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${case}" ${bar} -1 want)
  string(REPLACE " " ";" parts "${change}")
  list(POP_FRONT parts mode)
  string(JSON bad ${mode} "${good}" ${parts})
  math(EXPR i "${i} + 1")
  file(WRITE ${WORK_DIR}/models-${i}.json "${bad}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DMODELS=${WORK_DIR}/models-${i}.json
    -P ${WORK_DIR}/read.cmake RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  string(FIND "${out}" "${want}" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    list(APPEND problems "${mode} ${parts}: exit ${rc}, says '${out}', not '${want}'")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(problems)
  list(JOIN problems "\n  " lines)
  message(FATAL_ERROR "${lines}")
endif()
