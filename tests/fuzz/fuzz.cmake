# Builds the reader's fuzzer with clang as a separate project and registers a short run.
# Included from tests/game/persistence/tests.cmake.
# The fuzzer carries its own sanitizers; a sanitizer build replays every fuzzer's seeds instead
# (replay.cmake).
if(QUIBO_SANITIZE)
  return()
endif()
include(ExternalProject)
find_program(QUIBO_CLANGXX NAMES clang++-14 clang++)
set(QUIBO_FUZZ_BUILD ${CMAKE_BINARY_DIR}/fuzz)
if(QUIBO_CLANGXX)
  ExternalProject_Add(quibo_save_fuzzer
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz
    BINARY_DIR ${QUIBO_FUZZ_BUILD}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${QUIBO_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
               -DQUIBO_REPO=${CMAKE_SOURCE_DIR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)  # the sub-build tracks the codec's sources itself
  add_test(NAME persistence.fuzz.save_reader
    COMMAND ${CMAKE_COMMAND}
      -DFUZZER=${QUIBO_FUZZ_BUILD}/save_fuzzer -DSEEDER=${QUIBO_FUZZ_BUILD}/save_fuzz_seeds
      -DWORK=${CMAKE_BINARY_DIR}/fuzz/run -DSECONDS=20
      -DMONO=${QUIBO_MONO} -DFIXTURE=${QUIBO_SAVE_FIXTURE} -DSAMPLE=${CMAKE_SOURCE_DIR}/tests/game/persistence/mono/sample.txt
      -P ${CMAKE_SOURCE_DIR}/tests/fuzz/RunFuzzer.cmake)
  set_tests_properties(persistence.fuzz.save_reader PROPERTIES TIMEOUT 180)
else()
  message(WARNING "clang++ not found: the save reader fuzzer is not built (scripts/install-deps installs clang-14)")
  add_test(NAME persistence.fuzz.save_reader COMMAND ${CMAKE_COMMAND} -E echo "clang++-14 is missing" COMMAND ${CMAKE_COMMAND} -E false)
endif()
