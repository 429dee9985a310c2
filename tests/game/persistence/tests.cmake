# Interop with the reference runtime's formatter, through Mono: a small C# fixture, built
# here with mcs, writes and reads slot files for the tests. Included from quibo_test_folder,
# where ${name} is this folder's test executable and ${dir} this folder.
find_program(QUIBO_MCS mcs)
find_program(QUIBO_MONO mono)
set(QUIBO_SAVE_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/persistence-mono)
set(QUIBO_SAVE_FIXTURE ${QUIBO_SAVE_FIXTURE_DIR}/Quibo.exe)
if(QUIBO_MCS AND QUIBO_MONO)
  # The output name makes the assembly "Quibo", the library name our files carry.
  add_custom_command(OUTPUT ${QUIBO_SAVE_FIXTURE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIBO_SAVE_FIXTURE_DIR}
    COMMAND ${QUIBO_MCS} -nologo -warnaserror+ -out:${QUIBO_SAVE_FIXTURE} ${dir}/mono/QuiboSaveFixture.cs
    DEPENDS ${dir}/mono/QuiboSaveFixture.cs
    COMMENT "Building the Mono save file fixture")
  add_custom_target(quibo_save_mono_fixture DEPENDS ${QUIBO_SAVE_FIXTURE})
  add_dependencies(${name} quibo_save_mono_fixture)
  target_compile_definitions(${name} PRIVATE
    QUIBO_MONO="${QUIBO_MONO}" QUIBO_SAVE_FIXTURE="${QUIBO_SAVE_FIXTURE}")

  add_test(NAME persistence.mono.save_tool
    COMMAND ${CMAKE_COMMAND}
      -DMONO=${QUIBO_MONO} -DFIXTURE=${QUIBO_SAVE_FIXTURE} -DTOOL=$<TARGET_FILE:quibo-save>
      -DWORK=${CMAKE_BINARY_DIR}/tests/persistence-mono/tool-work -DSAMPLE=${dir}/mono/sample.txt
      -P ${dir}/mono/SaveToolInterop.cmake)
  set_tests_properties(persistence.mono.save_tool PROPERTIES TIMEOUT 120)
else()
  message(WARNING "mcs or mono not found: the save file interop tests will fail (scripts/install-deps installs them)")
  target_compile_definitions(${name} PRIVATE QUIBO_MONO="" QUIBO_SAVE_FIXTURE="")
endif()

# The reader's fuzzer lives in tests/fuzz, a clang project of its own.
include(${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz.cmake)
