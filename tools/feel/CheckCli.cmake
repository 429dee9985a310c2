# Runs quibo-feel with ARGS (separated by |) and checks its exit code (RC) and that OUT_MATCH is in its
# standard output, ERR_MATCH in its standard error.
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${FEEL} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "${RC}")
  message(FATAL_ERROR "quibo-feel ${ARGS}: exit ${rc}, expected ${RC}\nstdout: ${out}\nstderr: ${err}")
endif()
if(DEFINED OUT_MATCH AND NOT out MATCHES "${OUT_MATCH}")
  message(FATAL_ERROR "quibo-feel ${ARGS}: stdout lacks '${OUT_MATCH}': ${out}")
endif()
if(DEFINED ERR_MATCH AND NOT err MATCHES "${ERR_MATCH}")
  message(FATAL_ERROR "quibo-feel ${ARGS}: stderr lacks '${ERR_MATCH}': ${err}")
endif()
