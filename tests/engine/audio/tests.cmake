# The sound tool must refuse a broken parameter file with a message that names the file
# and the field, and fail the build step (non-zero exit) rather than write a silent file.
add_test(NAME audio.sfx_refuses_unknown_layer
  COMMAND quibo_sfx sound ${CMAKE_CURRENT_LIST_DIR}/data/bad_layer.json ${CMAKE_BINARY_DIR}/bad_layer.wav)
set_tests_properties(audio.sfx_refuses_unknown_layer PROPERTIES
  PASS_REGULAR_EXPRESSION "bad_layer.json: layers\\[0\\]: unknown layer type \"kazoo\"")
add_test(NAME audio.sfx_refuses_bad_note
  COMMAND quibo_sfx music ${CMAKE_CURRENT_LIST_DIR}/data/bad_notes.json ${CMAKE_BINARY_DIR}/bad_notes wav)
set_tests_properties(audio.sfx_refuses_bad_note PROPERTIES
  PASS_REGULAR_EXPRESSION "bad_notes.json: loop: harp: bad pitch \"H9\"")
add_test(NAME audio.sfx_exits_non_zero_on_error
  COMMAND quibo_sfx sound ${CMAKE_CURRENT_LIST_DIR}/data/bad_layer.json ${CMAKE_BINARY_DIR}/bad_layer.wav)
set_tests_properties(audio.sfx_exits_non_zero_on_error PROPERTIES WILL_FAIL TRUE)
