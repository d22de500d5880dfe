# Applied to every target of the project (not to imported libraries).
function(lantai_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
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
