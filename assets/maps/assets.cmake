# Level maps: each assets/maps/NAME.tmx (or .tmj) becomes the scene
# ${CMAKE_BINARY_DIR}/assets/scenes/NAME.json, "scenes/NAME.json" to the game, converted by
# tools/tiled. A map the converter refuses fails the build with its one-line reason.
file(GLOB QUIBO_MAP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/maps/*.tmx ${CMAKE_CURRENT_SOURCE_DIR}/maps/*.tmj)
# The converter reads every prefab a map may place and the project's layers and tags.
file(GLOB_RECURSE QUIBO_MAP_PREFABS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/prefabs/*.json)
set(QUIBO_MAP_SCENE_FILES)
foreach(map ${QUIBO_MAP_SOURCES})
  get_filename_component(name ${map} NAME_WE)
  set(out ${CMAKE_BINARY_DIR}/assets/scenes/${name}.json)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/scenes
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy $<TARGET_FILE:quibo-tiled> convert ${map} ${out}
    DEPENDS quibo-tiled ${map} ${QUIBO_MAP_PREFABS} ${CMAKE_CURRENT_SOURCE_DIR}/project.json
    COMMENT "Converting the map ${name}"
    VERBATIM)
  list(APPEND QUIBO_MAP_SCENE_FILES ${out})
endforeach()
add_custom_target(quibo_map_scenes DEPENDS ${QUIBO_MAP_SCENE_FILES})
# The converter builds the scene as the game would, so every asset it names must exist first.
add_dependencies(quibo_map_scenes quibo_art quibo_audio_assets)
add_dependencies(quibo_assets quibo_map_scenes)
