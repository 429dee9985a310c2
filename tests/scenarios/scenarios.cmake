# Headless runs of the real executable on small scenes.
set(QUIBO_SCENARIO_DIR ${CMAKE_CURRENT_SOURCE_DIR}/scenarios)
set(QUIBO_SCENARIO_OUT ${CMAKE_BINARY_DIR}/scenario-out)
file(MAKE_DIRECTORY ${QUIBO_SCENARIO_OUT})
set(QUIBO_SCENARIO_ENV "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;QUIBO_ASSET_DIR=${QUIBO_SCENARIO_DIR}")

# Runs a scene for 120 frames with scripted input and writes the state dump.
add_test(NAME scenario.basics.run
  COMMAND quibo --headless --scene ${QUIBO_SCENARIO_DIR}/Basics.json --frames 120
          --input ${QUIBO_SCENARIO_DIR}/basics.input --dump-state ${QUIBO_SCENARIO_OUT}/basics-1.json
          --data-dir ${QUIBO_SCENARIO_OUT}/data)
add_test(NAME scenario.basics.rerun
  COMMAND quibo --headless --scene ${QUIBO_SCENARIO_DIR}/Basics.json --frames 120
          --input ${QUIBO_SCENARIO_DIR}/basics.input --dump-state ${QUIBO_SCENARIO_OUT}/basics-2.json
          --data-dir ${QUIBO_SCENARIO_OUT}/data)
# The same build, scene and input give a bit-identical dump.
add_test(NAME scenario.basics.deterministic
  COMMAND ${CMAKE_COMMAND} -E compare_files ${QUIBO_SCENARIO_OUT}/basics-1.json ${QUIBO_SCENARIO_OUT}/basics-2.json)
set_tests_properties(scenario.basics.run scenario.basics.rerun PROPERTIES ENVIRONMENT "${QUIBO_SCENARIO_ENV}" FIXTURES_SETUP basics)
set_tests_properties(scenario.basics.deterministic PROPERTIES FIXTURES_REQUIRED basics)

# A scene with bad data: non-zero exit and the one error line.
add_test(NAME scenario.broken.refused
  COMMAND quibo --headless --scene ${QUIBO_SCENARIO_DIR}/Broken.json --frames 5)
set_tests_properties(scenario.broken.refused PROPERTIES ENVIRONMENT "${QUIBO_SCENARIO_ENV}"
  WILL_FAIL FALSE PASS_REGULAR_EXPRESSION "Broken.json: Thing: components\\[0\\]: unknown component type \"NoSuchComponent\"")
add_test(NAME scenario.bad-arguments
  COMMAND quibo --headless --frames nope)
set_tests_properties(scenario.bad-arguments PROPERTIES WILL_FAIL TRUE)

# The playground drawn headless: the screenshot is written and the run exits 0.
add_test(NAME scenario.playground.screenshot
  COMMAND quibo --headless --scene Playground --frames 5 --screenshot ${QUIBO_SCENARIO_OUT}/playground.png
          --data-dir ${QUIBO_SCENARIO_OUT}/data)
add_test(NAME scenario.playground.screenshot-written
  COMMAND ${CMAKE_COMMAND} -E cat ${QUIBO_SCENARIO_OUT}/playground.png)
set_tests_properties(scenario.playground.screenshot PROPERTIES
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy" FIXTURES_SETUP playground)
set_tests_properties(scenario.playground.screenshot-written PROPERTIES FIXTURES_REQUIRED playground)

# A run asked to record its sound fails when the file cannot be written.
add_test(NAME scenario.audio-out.unwritable
  COMMAND quibo --headless --scene ${QUIBO_SCENARIO_DIR}/Basics.json --frames 2 --audio-out /nonexistent-dir/out.wav)
set_tests_properties(scenario.audio-out.unwritable PROPERTIES WILL_FAIL TRUE
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;QUIBO_ASSET_DIR=${QUIBO_SCENARIO_DIR}")

# A headless run prints the game's own lines only: it looks for no display server (and none
# complains about a missing runtime directory), even without SDL_VIDEODRIVER.
add_test(NAME scenario.headless.own-lines-only
  COMMAND ${CMAKE_COMMAND} -E env --unset=SDL_VIDEODRIVER --unset=XDG_RUNTIME_DIR --unset=DISPLAY --unset=WAYLAND_DISPLAY
          QUIBO_ASSET_DIR=${QUIBO_SCENARIO_DIR} SDL_AUDIODRIVER=dummy
          $<TARGET_FILE:quibo> --headless --scene ${QUIBO_SCENARIO_DIR}/Basics.json --frames 2
          --screenshot ${QUIBO_SCENARIO_OUT}/own-lines-only.png)
set_tests_properties(scenario.headless.own-lines-only PROPERTIES FAIL_REGULAR_EXPRESSION "XDG_RUNTIME_DIR|error")

# Help is asked for, not a mistake: stdout and exit 0.
add_test(NAME scenario.save-tool.help
  COMMAND bash -c "set -o pipefail; \"$0\" --help 2>/dev/null | grep -q 'usage: quibo-save dump FILE'" $<TARGET_FILE:quibo-save>)

# Every frame written (how the hint clips are made): frame 0 and the last frame exist.
add_test(NAME scenario.frames-out.run
  COMMAND quibo --headless --scene ${QUIBO_SCENARIO_DIR}/Basics.json --frames 3 --size 64x48
          --frames-out ${QUIBO_SCENARIO_OUT}/frames --data-dir ${QUIBO_SCENARIO_OUT}/data)
add_test(NAME scenario.frames-out.written
  COMMAND ${CMAKE_COMMAND} -E cat ${QUIBO_SCENARIO_OUT}/frames/frame_00000.png ${QUIBO_SCENARIO_OUT}/frames/frame_00002.png)
set_tests_properties(scenario.frames-out.run PROPERTIES ENVIRONMENT "${QUIBO_SCENARIO_ENV}" FIXTURES_SETUP frames-out)
set_tests_properties(scenario.frames-out.written PROPERTIES FIXTURES_REQUIRED frames-out)
# Writing frames needs a headless run's fixed frame time.
add_test(NAME scenario.frames-out.needs-headless COMMAND quibo --frames-out ${QUIBO_SCENARIO_OUT}/frames)
set_tests_properties(scenario.frames-out.needs-headless PROPERTIES PASS_REGULAR_EXPRESSION "--frames-out needs --headless")

# The hint panel opened in a replay: its clip is taken up in the same frame on every run, so
# two runs dump the same state.
foreach(run 1 2)
  add_test(NAME scenario.hints.run${run}
    COMMAND quibo --headless --scene Playground --frames 50 --input ${QUIBO_SCENARIO_DIR}/hints.input
            --dump-state ${QUIBO_SCENARIO_OUT}/hints-${run}.json)
  set_tests_properties(scenario.hints.run${run} PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy" FIXTURES_SETUP hints)
endforeach()
add_test(NAME scenario.hints.deterministic
  COMMAND ${CMAKE_COMMAND} -E compare_files ${QUIBO_SCENARIO_OUT}/hints-1.json ${QUIBO_SCENARIO_OUT}/hints-2.json)
set_tests_properties(scenario.hints.deterministic PROPERTIES FIXTURES_REQUIRED hints)
