# Applied to every target of the project (not to imported libraries).
function(lantai_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  # GCC 12 reports -Wrestrict for std::string concatenation once it is inlined at -O2 (a known false
  # positive in libstdc++'s headers); optimised builds would print it for sound code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(LANTAI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(LANTAI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LANTAI_FUZZ)
  # Without UBSan: clang 14 cannot emit coroutine frames instrumented for both the fuzzer and UBSan
  # ("Cannot represent a difference across sections"); the ASan + UBSan test run covers the rest.
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()
