# The character table "common/chars": OpenCC's Traditional-to-Simplified character dictionary, exported as
# text and rewritten as "Traditional,Simplified" lines (first candidate; pairs whose sides are not one BMP
# character each are left out).
#
# Included by resources/CMakeLists.txt it adds the build step; run with `cmake -DIN=... -DOUT=... -P` it
# is that step's converter.

if(CMAKE_SCRIPT_MODE_FILE)
  # True when text is exactly one code point of the BMP in UTF-8.
  function(one_bmp_char text out)
    string(LENGTH "${text}" bytes)
    set(${out} FALSE PARENT_SCOPE)
    if(bytes EQUAL 0 OR bytes GREATER 3)
      return()
    endif()
    string(HEX "${text}" hex)
    string(SUBSTRING "${hex}" 0 2 lead)
    math(EXPR lead "0x${lead}")
    if(lead LESS 128)
      set(expected 1)
    elseif(lead GREATER_EQUAL 194 AND lead LESS 224)
      set(expected 2)
    elseif(lead GREATER_EQUAL 224 AND lead LESS 240)
      set(expected 3)
    else()
      return()
    endif()
    if(bytes EQUAL expected)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endfunction()

  file(READ "${IN}" content)
  string(REGEX MATCHALL "[^\r\n]+" lines "${content}")
  set(result "")
  set(count 0)
  foreach(line IN LISTS lines)
    # "<traditional>\t<simplified> <other candidates>"
    string(FIND "${line}" "\t" tab)
    if(tab LESS 1)
      continue()
    endif()
    string(SUBSTRING "${line}" 0 ${tab} from)
    math(EXPR rest "${tab} + 1")
    string(SUBSTRING "${line}" ${rest} -1 candidates)
    string(REGEX MATCH "^[^ ]+" to "${candidates}")
    one_bmp_char("${from}" from_ok)
    one_bmp_char("${to}" to_ok)
    if(from_ok AND to_ok)
      string(APPEND result "${from},${to}\n")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "No character pairs found in ${IN}")
  endif()
  file(WRITE "${OUT}.tmp" "${result}")
  file(RENAME "${OUT}.tmp" "${OUT}")
  return()
endif()

find_program(OPENCC_DICT opencc_dict REQUIRED)
find_file(OPENCC_TS_CHARACTERS TSCharacters.ocd2 PATHS /usr/share/opencc /usr/local/share/opencc NO_DEFAULT_PATH
          REQUIRED)
set(chars_export ${CMAKE_CURRENT_BINARY_DIR}/TSCharacters.txt)
set(chars_out ${LANTAI_RESOURCES_OUT}/common/chars.txt)
add_custom_command(
  OUTPUT ${chars_out}
  COMMAND ${OPENCC_DICT} -i ${OPENCC_TS_CHARACTERS} -o ${chars_export} -f ocd2 -t text
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LANTAI_RESOURCES_OUT}/common
  COMMAND ${CMAKE_COMMAND} -DIN=${chars_export} -DOUT=${chars_out} -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${OPENCC_TS_CHARACTERS} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Building the character table common/chars"
  VERBATIM)
list(APPEND LANTAI_GENERATED_RESOURCES ${chars_out})
