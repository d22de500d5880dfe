# The libraries of the web build: static wasm archives in LANTAI_WEB_DEPS (made by scripts/web-deps),
# under the target names the desktop build finds, so the targets link alike. The window, HTTP and font
# configuration libraries have no place in the page: the web host stands in for them.
if(NOT LANTAI_WEB_DEPS OR NOT EXISTS "${LANTAI_WEB_DEPS}/.done")
  message(FATAL_ERROR "LANTAI_WEB_DEPS must name a folder made by scripts/web-deps (scripts/web-build sets it)")
endif()

function(lantai_web_library target)
  add_library(${target} STATIC IMPORTED GLOBAL)
  list(TRANSFORM ARGN PREPEND "${LANTAI_WEB_DEPS}/lib/" OUTPUT_VARIABLE libs)
  list(GET libs 0 first)
  list(REMOVE_AT libs 0)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${first}"
                                             INTERFACE_INCLUDE_DIRECTORIES "${LANTAI_WEB_DEPS}/include")
  if(libs)
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}")
  endif()
endfunction()

lantai_web_library(ZLIB::ZLIB libz.a)
lantai_web_library(PNG::PNG libpng16.a libz.a)
lantai_web_library(JPEG::JPEG libjpeg.a)
lantai_web_library(Freetype::Freetype libfreetype.a libz.a)
set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
             "${LANTAI_WEB_DEPS}/include/freetype2")
lantai_web_library(fmt::fmt libfmt.a)
lantai_web_library(PkgConfig::LIBZIP libzip.a libz.a)
lantai_web_library(PkgConfig::NETTLE libnettle.a)
lantai_web_library(PkgConfig::HARFBUZZ libharfbuzz.a libfreetype.a)
set_property(TARGET PkgConfig::HARFBUZZ APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
             "${LANTAI_WEB_DEPS}/include/harfbuzz")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                              "${LANTAI_WEB_DEPS}/include")
# One thread: nothing to link.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# Compiled into every target: exceptions (the error model), tail calls (coroutine symmetric transfer), and
# wasm SIMD with emscripten's SSE2 mapping, so the blitters take the same SSE2 paths as on the desktop
# (their scalar paths round some blends differently) and the page draws the same pixels.
add_compile_definitions(LANTAI_WEB=1)
add_compile_options(-fexceptions -mtail-call -msimd128 -msse2)
# The coroutine types come from std::experimental (platform/Coroutine.h); clang 14 warns on each use.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -mtail-call)
