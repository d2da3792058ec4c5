# The board's access code and command codes are defined by its firmware.
# Build for boards with other firmware by overriding these on the cmake
# command line, e.g. -DQX57RV_UNLOCK_CODE=12345. The tool and the virtual
# board both include the one generated header, so they always agree.
set(QX57RV_UNLOCK_CODE    24680 CACHE STRING "Access code written to register 924 before a guarded write")
set(QX57RV_OFFSET_CODE_I  1919  CACHE STRING "Command code of register 919: offsets of all current sensors")
set(QX57RV_OFFSET_CODE_V1 1920  CACHE STRING "Command code of register 920: offset of voltage 1")
set(QX57RV_OFFSET_CODE_V2 1921  CACHE STRING "Command code of register 921: offset of voltage 2")
set(QX57RV_OFFSET_CODE_V3 1922  CACHE STRING "Command code of register 922: offset of voltage 3")
set(QX57RV_RESET_CODE     1923  CACHE STRING "Command code of register 923: reset to factory defaults")

# The header gets each code without leading zeros: in C++ "0123" would be
# the octal 83 and "09" would not compile, while the firmware means decimal.
foreach(code UNLOCK_CODE OFFSET_CODE_I OFFSET_CODE_V1 OFFSET_CODE_V2 OFFSET_CODE_V3 RESET_CODE)
    if(NOT QX57RV_${code} MATCHES "^[0-9]+$")
        message(FATAL_ERROR "QX57RV_${code} must be a 16-bit decimal number, got '${QX57RV_${code}}'")
    endif()
    string(REGEX REPLACE "^0+([0-9])" "\\1" QX57RV_${code}_DECIMAL "${QX57RV_${code}}")
    string(LENGTH "${QX57RV_${code}_DECIMAL}" digits)
    if(digits GREATER 5 OR QX57RV_${code}_DECIMAL GREATER 65535)
        message(FATAL_ERROR "QX57RV_${code} must be a 16-bit decimal number, got '${QX57RV_${code}}'")
    endif()
endforeach()

set(QX57RV_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/device/boardcodes.h.in ${QX57RV_GENERATED_DIR}/boardcodes.h @ONLY)
