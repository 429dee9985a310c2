# The atlas packer must refuse bad sprite metadata loudly instead of packing a wrong atlas.
set(_atlas_data ${CMAKE_CURRENT_SOURCE_DIR}/engine/render/data)
foreach(_case "bad_pivot|data-pivot must be two numbers" "bad_ppu|data-ppu must be a positive number"
              "duplicate|two sprites are called twin")
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _message)
  add_test(NAME atlas_packer.refuses_${_name}
           COMMAND quibo_atlas --list ${_atlas_data}/${_name}.list --out ${CMAKE_BINARY_DIR}/atlas_refused)
  set_tests_properties(atlas_packer.refuses_${_name} PROPERTIES
    WORKING_DIRECTORY ${_atlas_data} WILL_FAIL FALSE PASS_REGULAR_EXPRESSION "${_message}")
endforeach()

# The art preview draws a scene with every kind of sprite through the real renderer.
add_test(NAME art_preview.renders
         COMMAND quibo_art_preview --out ${CMAKE_BINARY_DIR}/assets/art/preview.png --size 640x360)
set_tests_properties(art_preview.renders PROPERTIES
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen" PASS_REGULAR_EXPRESSION "wrote .*preview.png")

# Without any usable video driver the drawing tests must still run, on the software surface.
add_test(NAME render_fallback.without_video_driver
         COMMAND tests_engine_render --gtest_filter=Backends/Batch.*/Default:RenderDevice.*)
set_tests_properties(render_fallback.without_video_driver PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=no_such_driver")
