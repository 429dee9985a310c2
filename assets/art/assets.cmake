# Sprites: every SVG under assets/art is rasterised by rsvg-convert (only when it changed)
# and packed by tools/atlas into ${CMAKE_BINARY_DIR}/assets/art/sprites.json + sprites_N.png.
# A contact sheet of everything is written beside them as contact_sheet.png.
find_program(QUIBO_RSVG_CONVERT rsvg-convert)
if(NOT QUIBO_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: run scripts/install-deps (package librsvg2-bin)")
endif()

set(QUIBO_ART_OUT ${CMAKE_BINARY_DIR}/assets/art)
file(GLOB_RECURSE QUIBO_ART_SVGS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.svg)
list(SORT QUIBO_ART_SVGS)
set(QUIBO_ART_PNGS)
set(QUIBO_ART_LIST "")
foreach(svg ${QUIBO_ART_SVGS})
  get_filename_component(name ${svg} NAME_WE)
  set(png ${QUIBO_ART_OUT}/raster/${name}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIBO_ART_OUT}/raster
    COMMAND ${QUIBO_RSVG_CONVERT} --format=png --output=${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rasterising sprite ${name}"
    VERBATIM)
  list(APPEND QUIBO_ART_PNGS ${png})
  string(APPEND QUIBO_ART_LIST "${name}\t${png}\t${svg}\n")
endforeach()
# Rewritten only when the set of sprites changes, so packing reruns only when it must.
file(CONFIGURE OUTPUT ${QUIBO_ART_OUT}/sprites.list CONTENT "${QUIBO_ART_LIST}")

add_custom_command(
  OUTPUT ${QUIBO_ART_OUT}/sprites.json ${QUIBO_ART_OUT}/contact_sheet.png
  COMMAND quibo_atlas --list ${QUIBO_ART_OUT}/sprites.list --out ${QUIBO_ART_OUT} --name sprites
          --contact-sheet ${QUIBO_ART_OUT}/contact_sheet.png
  DEPENDS quibo_atlas ${QUIBO_ART_PNGS} ${QUIBO_ART_SVGS} ${QUIBO_ART_OUT}/sprites.list
  COMMENT "Packing the sprite atlas"
  VERBATIM)
add_custom_target(quibo_art DEPENDS ${QUIBO_ART_OUT}/sprites.json)
add_dependencies(quibo_assets quibo_art)
