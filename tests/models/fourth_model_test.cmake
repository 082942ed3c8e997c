# Adding a model is a change of device/models.json alone: the generators, run
# on a copy of it with a fourth model, name it in every list, and the C++ table
# and texts written from it compile.
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -P fourth_model_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/TarnwickModels.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/model_lists.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(READ ${SOURCE_DIR}/device/models.json json)
string(JSON n LENGTH "${json}" models)
# Once the file has a Pallet of its own, this one takes its place.
math(EXPR last "${n} - 1")
foreach(i RANGE ${last} 0 -1)
  string(JSON name GET "${json}" models ${i} name)
  if(name STREQUAL "Pallet")
    string(JSON json REMOVE "${json}" models ${i})
    math(EXPR n "${n} - 1")
  endif()
endforeach()
string(JSON json SET "${json}" models ${n} [=[{
  "name": "Pallet", "applicationProductId": "0x0030", "bootloaderProductId": "0x0031",
  "firmwareFile": "Pallet.cyacd"}]=])
file(WRITE ${WORK_DIR}/models.json "${json}")
tarnwick_read_models(${WORK_DIR}/models.json)
tarnwick_generate_models(${SOURCE_DIR} ${WORK_DIR}/out 0.0.0)

set(TARNWICK_MODEL_LIST_PROBLEMS)
list(GET TARNWICK_MODELS -1 last)
if(NOT last STREQUAL "Pallet" OR NOT TARNWICK_MODEL_Pallet_APP STREQUAL "0030"
    OR NOT TARNWICK_MODEL_Pallet_BOOTLOADER STREQUAL "0031")
  list(APPEND TARNWICK_MODEL_LIST_PROBLEMS "Pallet is not read as the last model with its IDs")
endif()
# tools/ writes a demo image for each of these beside the programs.
if(NOT "Pallet.cyacd" IN_LIST TARNWICK_FIRMWARE_FILES)
  list(APPEND TARNWICK_MODEL_LIST_PROBLEMS "the demo firmware list has no Pallet.cyacd")
endif()
set(sorted ${TARNWICK_MODELS})
list(SORT sorted)
tarnwick_join_words(names_or or ${sorted})
if(NOT TARNWICK_MODEL_NAMES_OR STREQUAL names_or)
  list(APPEND TARNWICK_MODEL_LIST_PROBLEMS
    "the texts name '${TARNWICK_MODEL_NAMES_OR}', not the sorted '${names_or}'")
endif()
tarnwick_check_generated_lists(${WORK_DIR}/out)
# The committed README still names three models: the check must say so.
set(found_so_far ${TARNWICK_MODEL_LIST_PROBLEMS})
set(TARNWICK_MODEL_LIST_PROBLEMS)
tarnwick_check_committed_lists(${SOURCE_DIR}/README.md)
if(NOT TARNWICK_MODEL_LIST_PROBLEMS)
  set(found_so_far ${found_so_far} "the README's lists of three models pass for four")
endif()
set(TARNWICK_MODEL_LIST_PROBLEMS ${found_so_far})

list(LENGTH TARNWICK_MODELS count)
math(EXPR last_index "${count} - 1")
file(WRITE ${WORK_DIR}/table_check.cpp "\
#include <string_view>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/updater/texts.h>

using namespace std::string_view_literals;
constexpr bool Names(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}
static_assert(tarnwick::kOstrelModels.size() == ${count});
static_assert(tarnwick::kOstrelModels[${last_index}].name == \"Pallet\"sv);
static_assert(tarnwick::kPallet.appProductId == 0x0030);
static_assert(tarnwick::kPallet.bootloaderProductId == 0x0031);
static_assert(tarnwick::kPallet.firmwareFile == \"Pallet.cyacd\"sv);
static_assert(std::string_view(tarnwick::texts::kNoDevice) == \"Plug in ${TARNWICK_MODEL_NAMES_OR}.\"sv);
static_assert(Names(tarnwick::texts::kInstallDriver, \"Pallet\"));
static_assert(Names(tarnwick::texts::kWindowTitle, \"Pallet\"));
// What the console's and tarnwick-flash's help say.
static_assert(Names(TARNWICK_MODEL_NAMES_AND, \"Pallet\"));
static_assert(Names(TARNWICK_FIRMWARE_FILES, \"Pallet.cyacd\"));
static_assert(Names(TARNWICK_MODEL_NAMES_SEARCHED, \"Pallet\"));
")
execute_process(
  COMMAND ${CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Werror
    -I${WORK_DIR}/out/include -I${SOURCE_DIR}/device/include -I${SOURCE_DIR}/updater/include
    ${WORK_DIR}/table_check.cpp
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  list(APPEND TARNWICK_MODEL_LIST_PROBLEMS "the C++ table and texts do not compile:\n${out}")
endif()
tarnwick_report_problems("The lists written for a fourth model")
file(REMOVE_RECURSE ${WORK_DIR})
