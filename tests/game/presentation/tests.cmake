# The real executable, headless, with the sound and music prefabs: the recorded run is silent
# until the default track's delay (1 s) and plays music after it.
set(QUIBO_PRESENTATION_OUT ${CMAKE_BINARY_DIR}/scenario-out/presentation)
file(MAKE_DIRECTORY ${QUIBO_PRESENTATION_OUT})
add_test(NAME presentation.music.run
  COMMAND quibo --headless --scene ${CMAKE_CURRENT_SOURCE_DIR}/scenarios/presentation/Music.json --frames 150
          --audio-out ${QUIBO_PRESENTATION_OUT}/music.wav --data-dir ${QUIBO_PRESENTATION_OUT}/data)
set_tests_properties(presentation.music.run PROPERTIES FIXTURES_SETUP presentation_music
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;QUIBO_ASSET_DIR=${CMAKE_CURRENT_SOURCE_DIR}/scenarios")
add_test(NAME presentation.music.audible-after-delay
  COMMAND ${CMAKE_COMMAND} -DWAV=${QUIBO_PRESENTATION_OUT}/music.wav -DSILENT_UNTIL=0.95 -DLOUD_FROM=1.1
          -P ${CMAKE_CURRENT_LIST_DIR}/CheckWav.cmake)
set_tests_properties(presentation.music.audible-after-delay PROPERTIES FIXTURES_REQUIRED presentation_music)
