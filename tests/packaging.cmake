# The .deb builds, its entries validate, it holds the expected files and the
# tool runs from a root it was installed into. Not in sanitizer builds, whose
# programs are not for shipping.
if(TARGET qx57rv-config AND TARGET qx57rv-cli AND TARGET qx57rv-board AND NOT QX57RV_SANITIZE AND NOT QX57RV_FUZZ)
    add_test(NAME packaging_deb
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check_package.sh
                     ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    set_tests_properties(packaging_deb PROPERTIES TIMEOUT 120)
endif()
