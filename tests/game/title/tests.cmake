# The real executable on the real title: quitting from it, and a screenshot of the
# title and of the first credits page in every language (look at them in scenario-out/title).
set(QUIBO_TITLE_OUT ${CMAKE_BINARY_DIR}/scenario-out/title)
file(MAKE_DIRECTORY ${QUIBO_TITLE_OUT})
set(QUIBO_TITLE_ENV "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")

# Quit from the title ends the run cleanly (exit 0) at once, not at the frame limit.
add_test(NAME title.quit.run
  COMMAND quibo --headless --scene MainMenu --frames 100000 --input ${CMAKE_CURRENT_LIST_DIR}/quit.input
          --dump-state ${QUIBO_TITLE_OUT}/quit.json --data-dir ${QUIBO_TITLE_OUT}/quit-data)
set_tests_properties(title.quit.run PROPERTIES ENVIRONMENT "${QUIBO_TITLE_ENV}" FIXTURES_SETUP title_quit TIMEOUT 60)
add_test(NAME title.quit.early
  COMMAND ${CMAKE_COMMAND} -DDUMP=${QUIBO_TITLE_OUT}/quit.json -P ${CMAKE_CURRENT_LIST_DIR}/CheckQuit.cmake)
set_tests_properties(title.quit.early PROPERTIES FIXTURES_REQUIRED title_quit)

# The interface language follows the system's locale on the first title of a run.
foreach(pair ZH:zh_CN TZH:zh_TW JP:ja_JP EN:en_GB FR:fr_FR DE:de_DE ES:es_ES KO:ko_KR IT:it_IT PL:pl_PL)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 code)
  list(GET pair 1 locale)
  set(run ${CMAKE_COMMAND} -E env --unset=LANGUAGE --unset=LC_ALL --unset=LC_MESSAGES LANG=${locale}.UTF-8)
  add_test(NAME title.screenshot.${code}
    COMMAND ${run} $<TARGET_FILE:quibo> --headless --scene MainMenu --frames 50
            --screenshot ${QUIBO_TITLE_OUT}/title-${code}.png --data-dir ${QUIBO_TITLE_OUT}/shot-data-${code})
  add_test(NAME title.screenshot.credits.${code}
    COMMAND ${run} $<TARGET_FILE:quibo> --headless --scene MainMenu --frames 120
            --input ${CMAKE_CURRENT_LIST_DIR}/credits.input
            --screenshot ${QUIBO_TITLE_OUT}/credits-${code}.png --data-dir ${QUIBO_TITLE_OUT}/shot-data-${code})
  set_tests_properties(title.screenshot.${code} title.screenshot.credits.${code} PROPERTIES
    ENVIRONMENT "${QUIBO_TITLE_ENV}" RESOURCE_LOCK title-shot-${code})
endforeach()
