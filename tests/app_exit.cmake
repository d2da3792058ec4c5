# The real executable, closed while connected, ends with exit code 0 (under
# Xvfb, driven with xdotool; skipped where they are not installed).
if(TARGET qx57rv-config AND TARGET qx57rv-board)
    add_test(NAME app_exit_while_connected
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/exit_while_connected.sh
                     $<TARGET_FILE:qx57rv-config> $<TARGET_FILE:qx57rv-board>)
    set_tests_properties(app_exit_while_connected PROPERTIES
        TIMEOUT 600 SKIP_REGULAR_EXPRESSION "SKIPPED:" LABELS wire)
endif()
