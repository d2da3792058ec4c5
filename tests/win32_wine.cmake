# The Win32 serial backend run for real: cross-built with mingw-w64 into a
# small console program, run under Wine against qx57rv-board on a
# pseudo-terminal mapped to COM ports (tests/wine/run_serialdevice.sh). Not in
# sanitizer or fuzzer trees: the program is the same whatever they build.
find_program(QX57RV_MINGW_CXX x86_64-w64-mingw32-g++)
find_program(QX57RV_WINE wine)
if(QX57RV_SANITIZE OR QX57RV_FUZZ OR NOT TARGET qx57rv-board)
    return()
endif()
if(QX57RV_MINGW_CXX AND QX57RV_WINE)
    set(wine_dir ${CMAKE_CURRENT_BINARY_DIR}/wine)
    set(wine_exe ${wine_dir}/serialdevice_check.exe)
    set(wine_sources ${CMAKE_CURRENT_SOURCE_DIR}/wine/serialdevice_check.cpp
                     ${CMAKE_SOURCE_DIR}/protocol/win32serialdevice.cpp
                     ${CMAKE_SOURCE_DIR}/protocol/crc16.cpp)
    # Linked statically, so that Wine needs none of mingw's DLLs.
    add_custom_command(
        OUTPUT ${wine_exe}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${wine_dir}
        COMMAND ${QX57RV_MINGW_CXX} -std=c++17 -O1 -Wall -Wextra -Werror -static
                -I${CMAKE_SOURCE_DIR} ${wine_sources} -o ${wine_exe}
        DEPENDS ${wine_sources} ${CMAKE_SOURCE_DIR}/protocol/win32serialdevice.h
                ${CMAKE_SOURCE_DIR}/protocol/serialdevice.h ${CMAKE_SOURCE_DIR}/protocol/crc16.h
        COMMENT "Cross-building the Win32 serial device check")
    add_custom_target(win32_serialdevice_check ALL DEPENDS ${wine_exe})
    add_test(NAME win32_serialdevice_wine
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/wine/run_serialdevice.sh
                     $<TARGET_FILE:qx57rv-board> ${wine_exe} ${wine_dir})
else()
    add_test(NAME win32_serialdevice_wine
             COMMAND ${CMAKE_COMMAND} -E echo
                     "SKIPPED: wine or x86_64-w64-mingw32-g++ not found; install wine, wine64 and g++-mingw-w64-x86-64 (scripts/setup)")
endif()
# A first run makes the Wine prefix (wineboot): up to a few minutes on a
# loaded machine, and most of a core; ctest counts it as two tests.
set_tests_properties(win32_serialdevice_wine PROPERTIES TIMEOUT 600 COST 500
                     SKIP_REGULAR_EXPRESSION "SKIPPED:" LABELS wire PROCESSORS 2)
