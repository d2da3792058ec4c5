# The board tests talk to qx57rv-board with libmodbus as an independent
# master (the helper that starts the board is in tests/support).
file(GLOB BOARD_TEST_TARGET_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/board/tst_*.cpp)
if(BOARD_TEST_TARGET_SOURCES)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(BOARD_TEST_LIBMODBUS REQUIRED IMPORTED_TARGET libmodbus)
    foreach(src ${BOARD_TEST_TARGET_SOURCES})
        get_filename_component(name ${src} NAME_WE)
        string(REGEX REPLACE "^tst_" "board_" target ${name})
        target_sources(${target} PRIVATE
            ${CMAKE_CURRENT_LIST_DIR}/board/linemaster.cpp
            ${CMAKE_CURRENT_LIST_DIR}/board/linemaster.h)
        target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/board)
        target_link_libraries(${target} PRIVATE PkgConfig::BOARD_TEST_LIBMODBUS)
    endforeach()
endif()
