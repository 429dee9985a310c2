# Map pictures: each scene with a map gets the picture of its own ground, drawn by
# tools/mapart from the scene file (so it is redrawn whenever the level changes), at
# ${CMAKE_BINARY_DIR}/assets/art/maps/SCENE.png, named "art/maps/SCENE.png" in scene data.
# A scene drawn as a level map (assets/maps) is read as the build converted it.
set(QUIBO_MAP_SCENES Playground Workshop SampleScene)
set(QUIBO_MAP_PICTURES)
foreach(scene ${QUIBO_MAP_SCENES})
  set(png ${CMAKE_BINARY_DIR}/assets/art/maps/${scene}.png)
  if(EXISTS ${CMAKE_SOURCE_DIR}/assets/maps/${scene}.tmx OR EXISTS ${CMAKE_SOURCE_DIR}/assets/maps/${scene}.tmj)
    set(src ${CMAKE_BINARY_DIR}/assets/scenes/${scene}.json)
  else()
    set(src ${CMAKE_SOURCE_DIR}/assets/scenes/${scene}.json)
  endif()
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/art/maps
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy $<TARGET_FILE:quibo_mapart> ${src} ${png}
    DEPENDS quibo_mapart ${src}
    COMMENT "Drawing the map of ${scene}"
    VERBATIM)
  list(APPEND QUIBO_MAP_PICTURES ${png})
endforeach()
add_custom_target(quibo_map_pictures DEPENDS ${QUIBO_MAP_PICTURES})
# The scene is built to be drawn, so every asset it names must exist first (its music too).
add_dependencies(quibo_map_pictures quibo_art quibo_audio_assets quibo_map_scenes)
add_dependencies(quibo_assets quibo_map_pictures)
