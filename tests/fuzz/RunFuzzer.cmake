# One short fuzzing run of the slot file reader, seeded with valid files (ours and, when
# Mono is there, the reference formatter's). Fails when the fuzzer reports anything.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/seeds ${WORK}/corpus)
execute_process(COMMAND ${SEEDER} ${WORK}/seeds RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not write the seed files")
endif()
if(MONO AND FIXTURE AND EXISTS ${FIXTURE})
  execute_process(COMMAND ${MONO} ${FIXTURE} write ${SAMPLE} ${WORK}/seeds/mono.sav)
  execute_process(COMMAND ${MONO} ${FIXTURE} write-reordered ${SAMPLE} ${WORK}/seeds/mono-reordered.sav)
  execute_process(COMMAND ${MONO} ${FIXTURE} write-other ${WORK}/seeds/mono-other.sav)
endif()
# The largest input is well above a record of the game's full size (about 70 KB with the whole
# mark mask), which is among the seeds.
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -max_len=131072 -rss_limit_mb=1024 -malloc_limit_mb=256
          -timeout=10 -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/corpus ${WORK}/seeds
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCH "stat::number_of_executed_units: *[0-9]+" runs "${err}")
message(STATUS "${runs}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a problem (exit ${rc}); the input is under ${WORK}\n${err}")
endif()
