# The models: device/models.json is the one list of them. Everything that
# names the models (the C++ table, the udev rules, the INF, the installer's
# file list, the texts, man pages, completions, desktop entry and metainfo) is
# written from it here, at configure time and by the tests through cmake -P.

# The variables tarnwick_read_models() sets, for the templates.
set(TARNWICK_MODEL_VARIABLES
  TARNWICK_VENDOR_ID TARNWICK_VENDOR_ID_LOWER TARNWICK_MODELS TARNWICK_FIRMWARE_FILES
  TARNWICK_APP_PRODUCT_IDS TARNWICK_BOOTLOADER_PRODUCT_IDS TARNWICK_CURRENT_VERSIONS
  TARNWICK_MODEL_NAMES_AND TARNWICK_MODEL_NAMES_OR TARNWICK_MODEL_NAMES_COMMAS
  TARNWICK_MODEL_NAMES_SEARCHED TARNWICK_MODEL_NAMES_SEARCHED_OR TARNWICK_FIRMWARE_FILES_COMMAS
  TARNWICK_WINDOW_TITLE)

# "0x001a" as 001A; anything else stops the configure with the entry's name.
function(_tarnwick_hex4 out value what)
  if(NOT value MATCHES "^0x[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$")
    message(FATAL_ERROR
      "${TARNWICK_MODELS_FILE}: ${what} is \"${value}\"; write it as 0x and four hex digits")
  endif()
  string(SUBSTRING "${value}" 2 4 digits)
  string(TOUPPER "${digits}" digits)
  set(${out} ${digits} PARENT_SCOPE)
endfunction()

# "A", "A and B", "A, B and C" (WORD is "and" or "or").
function(tarnwick_join_words out word)
  set(items ${ARGN})
  list(LENGTH items n)
  if(n LESS 2)
    set(${out} "${items}" PARENT_SCOPE)
    return()
  endif()
  list(POP_BACK items tail)
  list(JOIN items ", " head)
  set(${out} "${head} ${word} ${tail}" PARENT_SCOPE)
endfunction()

function(_tarnwick_json out json)
  string(JSON value ERROR_VARIABLE error GET "${json}" ${ARGN})
  if(error)
    list(JOIN ARGN "." path)
    message(FATAL_ERROR "${TARNWICK_MODELS_FILE}: no ${path}: ${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Reads FILE into TARNWICK_MODEL_VARIABLES and, per model NAME,
# TARNWICK_MODEL_<NAME>_APP, _BOOTLOADER (four upper-case hex digits) and _FILE.
function(tarnwick_read_models file)
  set(TARNWICK_MODELS_FILE ${file})
  file(READ ${file} json)
  _tarnwick_json(vendor "${json}" vendorId)
  _tarnwick_hex4(TARNWICK_VENDOR_ID "${vendor}" "vendorId")
  string(TOLOWER ${TARNWICK_VENDOR_ID} TARNWICK_VENDOR_ID_LOWER)
  string(JSON count ERROR_VARIABLE error LENGTH "${json}" models)
  if(error OR count EQUAL 0)
    message(FATAL_ERROR "${file}: \"models\" must list at least one model")
  endif()
  math(EXPR last "${count} - 1")
  set(per_model)
  foreach(i RANGE ${last})
    _tarnwick_json(name "${json}" models ${i} name)
    if(NOT name MATCHES "^[A-Z][A-Za-z0-9]*$")
      message(FATAL_ERROR "${file}: model name \"${name}\" must be a capitalised word")
    endif()
    if(name IN_LIST TARNWICK_MODELS)
      message(FATAL_ERROR "${file}: model ${name} is listed twice")
    endif()
    _tarnwick_json(app "${json}" models ${i} applicationProductId)
    _tarnwick_json(boot "${json}" models ${i} bootloaderProductId)
    _tarnwick_json(firmware "${json}" models ${i} firmwareFile)
    _tarnwick_hex4(app "${app}" "${name}'s applicationProductId")
    _tarnwick_hex4(boot "${boot}" "${name}'s bootloaderProductId")
    if(NOT firmware MATCHES "^[A-Za-z0-9_-]+\\.cyacd$")
      message(FATAL_ERROR "${file}: ${name}'s firmwareFile \"${firmware}\" must be a plain NAME.cyacd")
    endif()
    foreach(id ${app} ${boot})
      if(id IN_LIST TARNWICK_APP_PRODUCT_IDS OR id IN_LIST TARNWICK_BOOTLOADER_PRODUCT_IDS)
        message(FATAL_ERROR "${file}: product ID 0x${id} of ${name} is used twice")
      endif()
    endforeach()
    if(firmware IN_LIST TARNWICK_FIRMWARE_FILES)
      message(FATAL_ERROR "${file}: firmware file ${firmware} is used twice")
    endif()
    list(APPEND TARNWICK_MODELS ${name})
    list(APPEND TARNWICK_APP_PRODUCT_IDS ${app})
    list(APPEND TARNWICK_BOOTLOADER_PRODUCT_IDS ${boot})
    list(APPEND TARNWICK_FIRMWARE_FILES ${firmware})
    set(TARNWICK_MODEL_${name}_APP ${app})
    set(TARNWICK_MODEL_${name}_BOOTLOADER ${boot})
    set(TARNWICK_MODEL_${name}_FILE ${firmware})
    list(APPEND per_model TARNWICK_MODEL_${name}_APP TARNWICK_MODEL_${name}_BOOTLOADER
      TARNWICK_MODEL_${name}_FILE)
  endforeach()
  string(JSON count ERROR_VARIABLE error LENGTH "${json}" currentVersions)
  if(error OR count EQUAL 0)
    message(FATAL_ERROR "${file}: \"currentVersions\" must list at least one version")
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    _tarnwick_json(version "${json}" currentVersions ${i})
    _tarnwick_hex4(version "${version}" "current version ${i}")
    list(APPEND TARNWICK_CURRENT_VERSIONS ${version})
  endforeach()

  # Texts name the models in alphabetical order; lists of what is searched
  # or installed keep the file's order.
  set(sorted ${TARNWICK_MODELS})
  list(SORT sorted)
  tarnwick_join_words(TARNWICK_MODEL_NAMES_AND and ${sorted})
  tarnwick_join_words(TARNWICK_MODEL_NAMES_OR or ${sorted})
  list(JOIN sorted ", " TARNWICK_MODEL_NAMES_COMMAS)
  list(JOIN TARNWICK_MODELS ", " TARNWICK_MODEL_NAMES_SEARCHED)
  tarnwick_join_words(TARNWICK_MODEL_NAMES_SEARCHED_OR or ${TARNWICK_MODELS})
  list(JOIN TARNWICK_FIRMWARE_FILES ", " TARNWICK_FIRMWARE_FILES_COMMAS)
  set(TARNWICK_WINDOW_TITLE "Ostrel ${TARNWICK_MODEL_NAMES_COMMAS} Updater")
  foreach(variable IN LISTS TARNWICK_MODEL_VARIABLES per_model)
    set(${variable} "${${variable}}" PARENT_SCOPE)
  endforeach()
endfunction()

# Writes into OUT_DIR what the build takes from the models file read last,
# from the templates under SOURCE_DIR; VERSION goes into the man pages.
function(tarnwick_generate_models source_dir out_dir version)
  set(PROJECT_VERSION ${version})
  set(vid ${TARNWICK_VENDOR_ID})
  set(vid_lower ${TARNWICK_VENDOR_ID_LOWER})

  set(cxx_models "")
  set(cxx_list "")
  set(udev_app "")
  set(udev_bootloader "")
  set(inf_ids "")
  set(nsis_files "")
  set(nsis_deletes "")
  set(usb_ids "")
  set(modaliases "")
  foreach(name IN LISTS TARNWICK_MODELS)
    set(app ${TARNWICK_MODEL_${name}_APP})
    set(boot ${TARNWICK_MODEL_${name}_BOOTLOADER})
    set(firmware ${TARNWICK_MODEL_${name}_FILE})
    string(TOLOWER ${app} app_lower)
    string(TOLOWER ${boot} boot_lower)
    string(APPEND cxx_models
      "inline constexpr OstrelModel k${name}{\"${name}\", 0x${app}, 0x${boot}, \"${firmware}\"};\n")
    string(APPEND cxx_list "k${name}, ")
    string(APPEND udev_app
      "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"${vid_lower}\", ATTR{idProduct}==\"${app_lower}\", TAG+=\"uaccess\"\n")
    string(APPEND udev_bootloader
      "KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"${vid_lower}\", ATTRS{idProduct}==\"${boot_lower}\", TAG+=\"uaccess\"\n")
    string(APPEND inf_ids "%AppMode% = Tarnwick_Install, USB\\VID_${vid}&PID_${app}\n")
    string(APPEND nsis_files "  File \"\${FIRMWARE_DIR}\\${firmware}\"\n")
    string(APPEND nsis_deletes "  Delete \"$INSTDIR\\${firmware}\"\n")
    string(APPEND modaliases "    <modalias>usb:v${vid}p${app}d*</modalias>\n")
    list(APPEND usb_ids ${vid_lower}:${app_lower} ${vid_lower}:${boot_lower})
  endforeach()
  string(REGEX REPLACE ", $" "" cxx_list "${cxx_list}")
  list(LENGTH TARNWICK_MODELS cxx_count)
  list(TRANSFORM TARNWICK_CURRENT_VERSIONS PREPEND 0x OUTPUT_VARIABLE versions)
  list(JOIN versions ", " cxx_versions)
  list(LENGTH versions cxx_version_count)
  string(REGEX REPLACE "\n$" "" udev_app "${udev_app}")
  string(REGEX REPLACE "\n$" "" udev_bootloader "${udev_bootloader}")
  string(REGEX REPLACE "\n$" "" inf_ids "${inf_ids}")
  string(REGEX REPLACE "\n$" "" modaliases "${modaliases}")
  list(JOIN usb_ids " " TARNWICK_USB_IDS)
  set(desktop_keywords "${TARNWICK_MODELS}")
  list(SORT desktop_keywords)
  list(JOIN desktop_keywords ";" desktop_keywords)
  # The man pages' firmware list: .IR Lorvo.cyacd ", " Tamble.cyacd ", " Kestrin.cyacd
  list(JOIN TARNWICK_FIRMWARE_FILES " \", \" " man_firmware_files)
  file(READ ${source_dir}/packaging/man/exit-status.man TARNWICK_EXIT_STATUS)
  string(STRIP "${TARNWICK_EXIT_STATUS}" TARNWICK_EXIT_STATUS)

  set(templates
    device/models.h.in include/tarnwick/device/models.h
    device/model_names.h.in include/tarnwick/device/model_names.h
    packaging/70-tarnwick.rules.in 70-tarnwick.rules
    platform/windows/tarnwick-winusb.inf.in tarnwick-winusb.inf
    packaging/windows/tarnwick-models.nsh.in tarnwick-models.nsh
    packaging/tarnwick-updater.desktop.in tarnwick-updater.desktop
    packaging/com.ostrel.tarnwick.metainfo.xml.in com.ostrel.tarnwick.metainfo.xml
    packaging/completions/tarnwick-flash.bash.in completions/tarnwick-flash.bash
    packaging/completions/_tarnwick-flash.in completions/_tarnwick-flash
    packaging/completions/tarnwick-flash.fish.in completions/tarnwick-flash.fish
    packaging/man/tarnwick-console.1.in man/tarnwick-console.1
    packaging/man/tarnwick-flash.1.in man/tarnwick-flash.1
    packaging/man/tarnwick-updater.1.in man/tarnwick-updater.1)
  while(templates)
    list(POP_FRONT templates template output)
    configure_file(${source_dir}/${template} ${out_dir}/${output} @ONLY)
  endwhile()
  list(JOIN TARNWICK_FIRMWARE_FILES "\n" firmware_lines)
  file(CONFIGURE OUTPUT ${out_dir}/firmware-files.txt CONTENT "${firmware_lines}\n" @ONLY)
endfunction()
