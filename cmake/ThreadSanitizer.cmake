# The ThreadSanitizer tree: the layers the three threads share (protocol/ and
# device/) and their tests, nothing with widgets, so that it builds quickly.
# The virtual board is a process of its own with one thread: it is built
# without the sanitizer, so that it answers at its usual pace.
if(MSVC)
    message(FATAL_ERROR "QX57RV_TSAN needs gcc or clang")
endif()
if(NOT QX57RV_QT STREQUAL "5")
    # The test kit's QMutex interposer (tests/support/tsanqtsync.cpp) knows
    # Qt 5's exported mutex functions only.
    message(FATAL_ERROR "QX57RV_TSAN builds against Qt 5 only")
endif()

add_subdirectory(board)

# -O1 -g1: reports with file and line, a build much faster than -O2 -g.
add_compile_options(-O1 -g1 -fsanitize=thread -fno-omit-frame-pointer)
add_link_options(-fsanitize=thread)
add_subdirectory(protocol)
add_subdirectory(device)

enable_testing()
add_subdirectory(tests)
