# The web page in LANTAI_WEB_OUT: index.html, lantai.js, lantai.wasm, lantai.data (the packaged resources,
# preloaded) and fonts/ (the small font face in the forms of the script shown, which the page loads beside
# them, the table of the font's pieces, fetched after the first frame, and the pieces, the rest of the
# ideographs, fetched when a text first needs them), each under a versioned name with compressed twins, and the manifest, icons and service worker
# (scripts/web-page.py). scripts/web-build makes LANTAI_WEB_RESOURCES and LANTAI_WEB_FONTS.
set(LANTAI_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page is written")
set(LANTAI_WEB_RESOURCES "" CACHE PATH "The packaged resources tree to preload")
set(LANTAI_WEB_FONTS "" CACHE PATH "Folder with lantai-core.otf, lantai-core-hans.otf, pieces.txt and pieces/")
foreach(var LANTAI_WEB_RESOURCES LANTAI_WEB_FONTS)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "${var} must name a folder (scripts/web-build sets it)")
  endif()
endforeach()

set(web_page_dir ${CMAKE_SOURCE_DIR}/src/platform/hosts/web/page)
# The web host's JavaScript, a library of functions its C++ side calls.
set(web_host_js ${CMAKE_SOURCE_DIR}/src/platform/hosts/web/WebHost.js)
set_target_properties(lantai PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LANTAI_WEB_OUT} SUFFIX ".js")
target_link_options(lantai PRIVATE
  -sFETCH=1 -lidbfs.js -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=ccall -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  "SHELL:--js-library ${web_host_js}"
  "SHELL:--preload-file ${LANTAI_WEB_RESOURCES}@/resources")
# Relinks when the preloaded files or the JavaScript change.
file(GLOB_RECURSE web_preloaded CONFIGURE_DEPENDS ${LANTAI_WEB_RESOURCES}/* ${LANTAI_WEB_FONTS}/lantai-core.otf
  ${LANTAI_WEB_FONTS}/lantai-core-hans.otf ${LANTAI_WEB_FONTS}/pieces.txt)
set_property(TARGET lantai APPEND PROPERTY LINK_DEPENDS ${web_preloaded} ${web_host_js}
  ${web_page_dir}/index.html ${web_page_dir}/sw.js ${CMAKE_SOURCE_DIR}/scripts/web-page.py)

add_custom_command(TARGET lantai POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${LANTAI_WEB_OUT}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${LANTAI_WEB_FONTS}/pieces ${LANTAI_WEB_OUT}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy ${LANTAI_WEB_FONTS}/pieces.txt ${LANTAI_WEB_FONTS}/lantai-core.otf
          ${LANTAI_WEB_FONTS}/lantai-core-hans.otf ${LANTAI_WEB_OUT}/fonts/
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/web-page.py ${LANTAI_WEB_OUT} ${web_page_dir}
          ${LANTAI_WEB_RESOURCES}/ui/bot_bar_book_hov.png
  COMMENT "Laying out the web page in ${LANTAI_WEB_OUT}"
  VERBATIM)
