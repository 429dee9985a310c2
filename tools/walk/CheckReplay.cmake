# A walk recorded, then its input script replayed by the game itself: both must end in the same
# state (the state dump of the last frame, compared by its hash), over every scene change.
#   cmake -DWALK=... -DQUIBO=... -DROUTES=FILE -DROUTE=NAME -DSCENE=NAME -DOUT=DIR -P CheckReplay.cmake
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${WALK} ${ROUTES} --route ${ROUTE} --record ${OUT}/${ROUTE}.input --dump-state ${OUT}/${ROUTE}.walk.json
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the walk failed (${rc})")
endif()
string(REGEX MATCH "done in ([0-9]+) frames" found "${out}")
if(NOT found)
  message(FATAL_ERROR "the walk did not say how many frames it ran")
endif()
set(frames ${CMAKE_MATCH_1})
execute_process(COMMAND ${QUIBO} --headless --fps 50 --scene ${SCENE} --frames ${frames} --input ${OUT}/${ROUTE}.input
                        --dump-state ${OUT}/${ROUTE}.replay.json
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the replay failed (${rc}):\n${out}${err}")
endif()
file(SHA256 ${OUT}/${ROUTE}.walk.json walked)
file(SHA256 ${OUT}/${ROUTE}.replay.json replayed)
message("state hash after ${frames} frames: walk ${walked}, replay ${replayed}")
if(NOT walked STREQUAL replayed)
  message(FATAL_ERROR "the replay of the recorded walk ends in another state: diff ${OUT}/${ROUTE}.walk.json ${OUT}/${ROUTE}.replay.json")
endif()
