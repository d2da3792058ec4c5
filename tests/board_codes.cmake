# Board codes given on the cmake command line are decimal, leading zeros or
# not, and a code outside 16 bits stops the configuration.
add_test(NAME cmake_boardcodes
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/boardcodes_check
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/boardcodes_check.cmake)
# Configures a project once for each code: runs beside the builds.
set_tests_properties(cmake_boardcodes PROPERTIES LABELS build)
