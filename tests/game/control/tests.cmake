# The real executable, headless, on the playground: a scripted finger grabs the right foot and
# pulls it. The drag control sits where it grabbed, and the creature has moved after it.
set(QUIBO_CONTROL_OUT ${CMAKE_BINARY_DIR}/scenario-out/control)
file(MAKE_DIRECTORY ${QUIBO_CONTROL_OUT})
add_test(NAME control.drag-foot.run
  COMMAND quibo --headless --fps 50 --scene Playground --frames 200
          --input ${CMAKE_CURRENT_LIST_DIR}/scenarios/drag-foot.input
          --dump-state ${QUIBO_CONTROL_OUT}/drag-foot.json --data-dir ${QUIBO_CONTROL_OUT}/data)
set_tests_properties(control.drag-foot.run PROPERTIES FIXTURES_SETUP control_drag_foot
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
add_test(NAME control.drag-foot.followed
  COMMAND ${CMAKE_COMMAND} -DDUMP=${QUIBO_CONTROL_OUT}/drag-foot.json -DFOOT_X=0.32 -DFOOT_Y=-1.91 -DMIN_X=0.3
          -P ${CMAKE_CURRENT_LIST_DIR}/CheckDrag.cmake)
set_tests_properties(control.drag-foot.followed PROPERTIES FIXTURES_REQUIRED control_drag_foot)
