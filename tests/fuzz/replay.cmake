# A sanitizer build (QUIBO_SANITIZE) replays every fuzzer's seed corpus once under its
# sanitizers: the slot reader's generated seeds too (the full-size record among them).
# Included from tests/CMakeLists.txt.
set(QUIBO_FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
set(QUIBO_REPLAY_OUT ${CMAKE_BINARY_DIR}/fuzz-replay)
foreach(pair "save|SaveDataFuzzer" "scene|SceneFileFuzzer" "input|InputScriptFuzzer" "localization|LocalizationFuzzer")
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 corpus)
  list(GET parts 1 src)
  set(target fuzz_replay_${corpus})
  add_executable(${target} ${QUIBO_FUZZ_DIR}/${src}.cpp ${QUIBO_FUZZ_DIR}/ReplayMain.cpp)
  target_link_libraries(${target} PRIVATE quibo_game quibo_warnings)
  add_dependencies(${target} quibo_assets)
  set(dirs ${QUIBO_FUZZ_DIR}/corpus/${corpus})
  if(corpus STREQUAL "save")
    list(APPEND dirs ${QUIBO_REPLAY_OUT}/save-seeds)
  endif()
  add_test(NAME fuzz.replay.${corpus} COMMAND ${target} ${dirs})
  set_tests_properties(fuzz.replay.${corpus} PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy" TIMEOUT 300)
endforeach()

add_executable(fuzz_replay_save_seeds ${QUIBO_FUZZ_DIR}/MakeSeeds.cpp)
target_include_directories(fuzz_replay_save_seeds PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/persistence)
target_link_libraries(fuzz_replay_save_seeds PRIVATE quibo_game quibo_warnings)
file(MAKE_DIRECTORY ${QUIBO_REPLAY_OUT}/save-seeds)
add_test(NAME fuzz.replay.save.seeds COMMAND fuzz_replay_save_seeds ${QUIBO_REPLAY_OUT}/save-seeds)
set_tests_properties(fuzz.replay.save.seeds PROPERTIES FIXTURES_SETUP fuzz_save_seeds)
set_tests_properties(fuzz.replay.save PROPERTIES FIXTURES_REQUIRED fuzz_save_seeds)
