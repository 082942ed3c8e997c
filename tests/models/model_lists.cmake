# Checks that every list naming the models agrees with the models file read
# last (tarnwick_read_models): each one names every model, and no other.
# Each failure is collected in TARNWICK_MODEL_LIST_PROBLEMS.

function(_tarnwick_problem text)
  set(TARNWICK_MODEL_LIST_PROBLEMS ${TARNWICK_MODEL_LIST_PROBLEMS} "${text}" PARENT_SCOPE)
endfunction()

macro(_tarnwick_propagate_problems)
  set(TARNWICK_MODEL_LIST_PROBLEMS ${TARNWICK_MODEL_LIST_PROBLEMS} PARENT_SCOPE)
endmacro()

# FILE holds each NEEDLE exactly COUNT times.
function(tarnwick_expect_count file count)
  file(READ ${file} text)
  foreach(needle IN LISTS ARGN)
    string(REPLACE "${needle}" "" rest "${text}")
    string(LENGTH "${text}" all)
    string(LENGTH "${rest}" left)
    string(LENGTH "${needle}" size)
    math(EXPR found "(${all} - ${left}) / ${size}")
    if(NOT found EQUAL count)
      get_filename_component(name ${file} NAME)
      _tarnwick_problem("${name} has '${needle}' ${found} times, not ${count}")
    endif()
  endforeach()
  _tarnwick_propagate_problems()
endfunction()

# FILE holds PATTERN (a regular expression) exactly COUNT times: no list
# written by hand beside the generated one.
function(tarnwick_expect_matches file count pattern)
  file(READ ${file} text)
  string(REGEX MATCHALL "${pattern}" matches "${text}")
  list(LENGTH matches found)
  if(NOT found EQUAL count)
    get_filename_component(name ${file} NAME)
    _tarnwick_problem("${name} has ${found} lines like '${pattern}', not ${count}")
  endif()
  _tarnwick_propagate_problems()
endfunction()

# The files tarnwick_generate_models() wrote into DIR.
function(tarnwick_check_generated_lists dir)
  list(LENGTH TARNWICK_MODELS n)
  math(EXPR per_arch "3 * ${n}")
  set(vid ${TARNWICK_VENDOR_ID_LOWER})
  foreach(name IN LISTS TARNWICK_MODELS)
    set(app ${TARNWICK_MODEL_${name}_APP})
    set(boot ${TARNWICK_MODEL_${name}_BOOTLOADER})
    set(firmware ${TARNWICK_MODEL_${name}_FILE})
    string(TOLOWER ${app} app_lower)
    string(TOLOWER ${boot} boot_lower)
    tarnwick_expect_count(${dir}/70-tarnwick.rules 1
      "ATTR{idVendor}==\"${vid}\", ATTR{idProduct}==\"${app_lower}\""
      "ATTRS{idVendor}==\"${vid}\", ATTRS{idProduct}==\"${boot_lower}\"")
    tarnwick_expect_count(${dir}/tarnwick-winusb.inf 3 "USB\\VID_${TARNWICK_VENDOR_ID}&PID_${app}")
    tarnwick_expect_count(${dir}/tarnwick-models.nsh 1
      "File \"\${FIRMWARE_DIR}\\${firmware}\"" "Delete \"$INSTDIR\\${firmware}\"")
    foreach(completion tarnwick-flash.bash _tarnwick-flash tarnwick-flash.fish)
      tarnwick_expect_count(${dir}/completions/${completion} 1 "${vid}:${app_lower}"
        "${vid}:${boot_lower}")
    endforeach()
    tarnwick_expect_count(${dir}/com.ostrel.tarnwick.metainfo.xml 1
      "<modalias>usb:v${TARNWICK_VENDOR_ID}p${app}d*</modalias>")
    tarnwick_expect_count(${dir}/firmware-files.txt 1 "${firmware}\n")
    # Each list of names in the texts, the window title and the help.
    foreach(file include/tarnwick/device/model_names.h tarnwick-updater.desktop
        man/tarnwick-console.1 man/tarnwick-flash.1 man/tarnwick-updater.1)
      file(READ ${dir}/${file} text)
      if(NOT text MATCHES "[^A-Za-z]${name}[^A-Za-z]")
        _tarnwick_problem("${file} does not name ${name}")
      endif()
    endforeach()
    foreach(file man/tarnwick-console.1 man/tarnwick-updater.1)
      tarnwick_expect_count(${dir}/${file} 1 ${firmware})
    endforeach()
  endforeach()
  tarnwick_expect_matches(${dir}/70-tarnwick.rules ${n} "ATTR{idProduct}")
  tarnwick_expect_matches(${dir}/70-tarnwick.rules ${n} "ATTRS{idProduct}")
  tarnwick_expect_matches(${dir}/tarnwick-winusb.inf ${per_arch} "&PID_")
  tarnwick_expect_matches(${dir}/tarnwick-models.nsh ${n} "File \"")
  tarnwick_expect_matches(${dir}/tarnwick-models.nsh ${n} "Delete \"")
  tarnwick_expect_matches(${dir}/com.ostrel.tarnwick.metainfo.xml ${n} "<modalias>")
  _tarnwick_propagate_problems()
endfunction()

# Every run of ITEMS in TEXT ("A, B and C", "`A`, `B` or `C`") holds all of
# them, in the file's or in alphabetical order, so a committed text that names
# some of the models but not all of them is found.
function(_tarnwick_check_runs label text)
  set(items ${ARGN})
  set(alternatives)
  foreach(item IN LISTS items)
    string(REGEX REPLACE "([.])" "\\\\\\1" escaped "${item}")
    list(APPEND alternatives "${escaped}")
  endforeach()
  list(JOIN alternatives "|" alt)
  set(one "`?(${alt})`?")
  string(REGEX MATCHALL "${one}((, ${one})+(,? (and|or) ${one})?| (and|or) ${one})" runs "${text}")
  set(sorted ${items})
  list(SORT sorted)
  foreach(run IN LISTS runs)
    string(REGEX MATCHALL "${alt}" named "${run}")
    if(NOT named STREQUAL items AND NOT named STREQUAL sorted)
      list(JOIN items ", " want)
      _tarnwick_problem("${label} says '${run}', but the models file has ${want}")
    endif()
  endforeach()
  _tarnwick_propagate_problems()
endfunction()

# Committed texts (README, Debian control file, docs): each list of the
# models' names, firmware files or application-mode product IDs is whole.
function(tarnwick_check_committed_lists)
  foreach(file IN LISTS ARGN)
    file(READ ${file} text)
    string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
    get_filename_component(label ${file} NAME)
    _tarnwick_check_runs("${label}" "${text}" ${TARNWICK_MODELS})
    _tarnwick_check_runs("${label}" "${text}" ${TARNWICK_FIRMWARE_FILES})
    _tarnwick_check_runs("${label}" "${text}" ${TARNWICK_APP_PRODUCT_IDS})
    set(usb_ids ${TARNWICK_APP_PRODUCT_IDS})
    list(TRANSFORM usb_ids PREPEND "${TARNWICK_VENDOR_ID} ")
    _tarnwick_check_runs("${label}" "${text}" ${usb_ids})
  endforeach()
  _tarnwick_propagate_problems()
endfunction()

function(tarnwick_report_problems what)
  if(TARNWICK_MODEL_LIST_PROBLEMS)
    list(JOIN TARNWICK_MODEL_LIST_PROBLEMS "\n  " lines)
    message(FATAL_ERROR "${what} disagree with the models file:\n  ${lines}")
  endif()
endfunction()
