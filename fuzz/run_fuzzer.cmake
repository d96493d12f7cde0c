# One bounded fuzzing run: the seeds copied into a fresh working corpus, the
# fuzzer run for SECONDS, and its exit status (non-zero on any finding) as the
# test's result. Crash inputs land in WORK/findings.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/findings)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK}/corpus)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
          -dict=${DICTIONARY} -artifact_prefix=${WORK}/findings/ ${WORK}/corpus
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${status}); the input is in ${WORK}/findings")
endif()
