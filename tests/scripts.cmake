# The job machinery of scripts/test (scripts/lib/jobs.sh) leaves no process
# of a run behind, whether a step fails, the run is interrupted or it ends.
add_test(NAME scripts_jobs COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/jobs_cleanup.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(scripts_jobs PROPERTIES LABELS unit TIMEOUT 300)
