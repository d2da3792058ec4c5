# The Win32 serial backend is compiled only on Windows; elsewhere the
# mingw-w64 cross compiler checks that it still compiles, so it cannot rot.
find_program(QX57RV_MINGW_CXX x86_64-w64-mingw32-g++)
set(QX57RV_WIN32_SOURCE ${CMAKE_SOURCE_DIR}/protocol/win32serialdevice.cpp)
if(QX57RV_MINGW_CXX)
    add_test(NAME win32_serialdevice_syntax
             COMMAND ${QX57RV_MINGW_CXX} -std=c++17 -fsyntax-only -Wall -Wextra -Werror
                     -I${CMAKE_SOURCE_DIR} ${QX57RV_WIN32_SOURCE})
else()
    add_test(NAME win32_serialdevice_syntax
             COMMAND ${CMAKE_COMMAND} -E echo
                     "SKIPPED: x86_64-w64-mingw32-g++ not found; install g++-mingw-w64-x86-64")
    set_tests_properties(win32_serialdevice_syntax PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endif()
# A compile: runs beside the builds.
set_tests_properties(win32_serialdevice_syntax PROPERTIES LABELS build)
