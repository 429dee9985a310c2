# The converter's tests link it; the tool itself must fail (exit 1) on a map it refuses, since
# that is what stops the build.
target_link_libraries(${name} PRIVATE quibo_tiled)
add_test(NAME tiled_refused_map_exits_1
  COMMAND sh -c "out=$(\"$0\" convert \"$1\" \"$2\" 2>&1); status=$?; echo \"$out\"; [ $status -eq 1 ] && echo \"$out\" | grep -q 'unknown type' && [ ! -e \"$2\" ]"
          $<TARGET_FILE:quibo-tiled> ${CMAKE_CURRENT_SOURCE_DIR}/game/tiled/maps/UnknownType.tmx ${CMAKE_CURRENT_BINARY_DIR}/refused-map.json)
set_tests_properties(tiled_refused_map_exits_1 PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
