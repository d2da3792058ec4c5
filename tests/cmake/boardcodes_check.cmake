# Run with cmake -P: configures cmake/BoardCodes.cmake in a scratch folder for
# each code as a user may type it and checks what the generated header says.
# A code with leading zeros is decimal; a code outside 16 bits is refused.
cmake_minimum_required(VERSION 3.16)
if(NOT SOURCE_DIR OR NOT WORK_DIR)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -DWORK_DIR=... -P boardcodes_check.cmake")
endif()

# typed value, then the value the header must hold ("refused": configure fails)
set(rows
    "0123" "123"
    "09" "9"
    "0" "0"
    "00000" "0"
    "24680" "24680"
    "065535" "65535"
    "65536" "refused"
    "0065536" "refused"
    "12a" "refused")

set(failures 0)
list(LENGTH rows count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET rows ${i} typed)
    list(GET rows ${j} expected)
    set(dir ${WORK_DIR}/code_${typed})
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/CMakeLists.txt
         "cmake_minimum_required(VERSION 3.16)\nproject(codes NONE)\n"
         "set(CMAKE_SOURCE_DIR ${SOURCE_DIR})\ninclude(${SOURCE_DIR}/cmake/BoardCodes.cmake)\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir} -B ${dir}/build -DQX57RV_RESET_CODE=${typed}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(expected STREQUAL "refused")
        if(result EQUAL 0)
            message(SEND_ERROR "QX57RV_RESET_CODE=${typed}: accepted, should be refused")
            math(EXPR failures "${failures} + 1")
        endif()
        continue()
    endif()
    if(NOT result EQUAL 0)
        message(SEND_ERROR "QX57RV_RESET_CODE=${typed}: configure failed")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    file(STRINGS ${dir}/build/generated/boardcodes.h line REGEX "resetCode = ")
    string(REGEX MATCH "resetCode = ([0-9]+)" found "${line}")
    if(NOT CMAKE_MATCH_1 STREQUAL expected)
        message(SEND_ERROR "QX57RV_RESET_CODE=${typed}: header says '${line}', expected ${expected}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} board code case(s) wrong")
endif()
message(STATUS "board codes: every case as expected")
