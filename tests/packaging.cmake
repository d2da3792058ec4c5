# The .deb as scripts/package makes it, in a clean build folder of the
# test's own: it builds, its entries validate, it holds the expected files
# and the programs run from a root it was installed into. Not in sanitizer
# builds, whose programs are not for shipping. The folder sits beside this
# tree's (at the same depth from the sources) and is built with this tree's
# build type, so that the compiler cache gives back what this tree compiled:
# a clean folder still, and a minute instead of a second full compile.
if(TARGET qx57rv-config AND TARGET qx57rv-cli AND TARGET qx57rv-board AND NOT QX57RV_SANITIZE AND NOT QX57RV_FUZZ)
    add_test(NAME packaging_deb
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/package_from_scratch.sh
                     ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}-package-test ${CMAKE_BUILD_TYPE})
    # A build, with two jobs: label "build", so that it runs beside the other
    # builds, never beside a test that waits on the wire.
    set_tests_properties(packaging_deb PROPERTIES TIMEOUT 1800 COST 1000 LABELS build PROCESSORS 2)
endif()
