# The interface images: our own SVG artwork under ui/, rendered to PNG at build time with rsvg-convert.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
file(GLOB ui_svgs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.svg)
foreach(svg ${ui_svgs})
  get_filename_component(name ${svg} NAME_WE)
  set(png ${LANTAI_RESOURCES_OUT}/ui/${name}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LANTAI_RESOURCES_OUT}/ui
    COMMAND ${RSVG_CONVERT} --format=png --output=${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering ui/${name}.png"
    VERBATIM)
  list(APPEND LANTAI_GENERATED_RESOURCES ${png})
endforeach()
