# The calibration password is kept only as its SHA-256 digest (lower-case hex).
# Build with another password by passing its digest:
#   -DQX57RV_PASSWORD_SHA256=$(printf %s 'new password' | sha256sum | cut -d' ' -f1)
set(QX57RV_PASSWORD_SHA256 "7e76f2fc6b8353cde62d2b27d161a8e2a63f2d0ce0bcda30cdbc3a23472682e4"
    CACHE STRING "SHA-256 digest (hex) of the calibration password")
string(TOLOWER "${QX57RV_PASSWORD_SHA256}" QX57RV_PASSWORD_SHA256)
if(NOT QX57RV_PASSWORD_SHA256 MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "QX57RV_PASSWORD_SHA256 must be a hex digest")
endif()
string(LENGTH "${QX57RV_PASSWORD_SHA256}" _len)
if(NOT _len EQUAL 64)
    message(FATAL_ERROR "QX57RV_PASSWORD_SHA256 must be 64 hex digits")
endif()
configure_file(${CMAKE_SOURCE_DIR}/device/passwordsetting.h.in ${QX57RV_GENERATED_DIR}/passwordsetting.h @ONLY)
