# Sound effects and music, synthesised at build time from the parameter files beside this
# one: assets/audio/sfx/<name>.json → <build>/assets/audio/<name>.wav, and
# assets/audio/music/<track>.json → <track>_intro and <track>_loop. index.json maps the
# game's sound ids and track names to those files.
set(QUIBO_AUDIO_OUT ${CMAKE_BINARY_DIR}/assets/audio)
file(GLOB QUIBO_SFX_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/sfx/*.json)
file(GLOB QUIBO_MUSIC_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/music/*.json)

# Music is Vorbis when sox can encode it (it is in the dependency list), WAV otherwise.
find_program(QUIBO_SOX sox)
if(QUIBO_SOX)
  set(QUIBO_MUSIC_EXT ogg)
else()
  message(WARNING "sox not found: music is written as WAV")
  set(QUIBO_MUSIC_EXT wav)
endif()

set(QUIBO_AUDIO_OUTPUTS)
foreach(src ${QUIBO_SFX_FILES})
  get_filename_component(stem ${src} NAME_WE)
  set(out ${QUIBO_AUDIO_OUT}/${stem}.wav)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIBO_AUDIO_OUT}
    COMMAND quibo_sfx sound ${src} ${out}
    DEPENDS ${src} quibo_sfx
    COMMENT "Synthesising sound ${stem}" VERBATIM)
  list(APPEND QUIBO_AUDIO_OUTPUTS ${out})
endforeach()

foreach(src ${QUIBO_MUSIC_FILES})
  get_filename_component(stem ${src} NAME_WE)
  # Every track file has an intro section; its name is the file's stem.
  set(outs ${QUIBO_AUDIO_OUT}/${stem}_intro.${QUIBO_MUSIC_EXT} ${QUIBO_AUDIO_OUT}/${stem}_loop.${QUIBO_MUSIC_EXT})
  add_custom_command(OUTPUT ${outs}
    COMMAND quibo_sfx music ${src} ${QUIBO_AUDIO_OUT} ${QUIBO_MUSIC_EXT}
    DEPENDS ${src} quibo_sfx
    COMMENT "Synthesising music ${stem}" VERBATIM)
  list(APPEND QUIBO_AUDIO_OUTPUTS ${outs})
endforeach()

add_custom_command(OUTPUT ${QUIBO_AUDIO_OUT}/index.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIBO_AUDIO_OUT}
  COMMAND quibo_sfx index ${QUIBO_AUDIO_OUT}/index.json ${QUIBO_MUSIC_EXT} ${QUIBO_SFX_FILES} ${QUIBO_MUSIC_FILES}
  DEPENDS ${QUIBO_SFX_FILES} ${QUIBO_MUSIC_FILES} quibo_sfx
  COMMENT "Writing the audio index" VERBATIM)

add_custom_target(quibo_audio_assets DEPENDS ${QUIBO_AUDIO_OUTPUTS} ${QUIBO_AUDIO_OUT}/index.json)
add_dependencies(quibo_assets quibo_audio_assets)
