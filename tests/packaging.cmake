# The .deb as scripts/package makes it, in a clean Release build folder of
# the test's own: it builds, its entries validate, it holds the expected
# files and the programs run from a root it was installed into. Not in
# sanitizer builds, whose programs are not for shipping. A full Release
# build: a few minutes with a warm compiler cache, most of it linking.
if(TARGET qx57rv-config AND TARGET qx57rv-cli AND TARGET qx57rv-board AND NOT QX57RV_SANITIZE AND NOT QX57RV_FUZZ)
    add_test(NAME packaging_deb
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/package_from_scratch.sh
                     ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/packaging)
    # A build, with two jobs: label "build", so that it runs beside the other
    # builds, never beside a test that waits on the wire.
    set_tests_properties(packaging_deb PROPERTIES TIMEOUT 1800 COST 1000 LABELS build PROCESSORS 2)
endif()
