# add_project_test(NAME <name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# One GoogleTest executable registered as one CTest test: on Linux run on Qt's offscreen platform,
# for Windows run under Wine (CMAKE_CROSSCOMPILING_EMULATOR) in the build folder's own prefix, which
# scripts/test windows creates and boots before ctest starts.
if(CMAKE_CROSSCOMPILING AND WIN32)
  # No GoogleTest for the target in the distribution: build it from Debian's sources.
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix the tests run in")
  set(PROJECT_TEST_ENVIRONMENT "WINEPREFIX=${WINE_PREFIX};WINEDEBUG=-all")
  # The Linux side of the tests on a mapped port (scripts/test windows builds and hands them over).
  set(LINUX_DEVICE_SIM "" CACHE FILEPATH "The Linux build's tarvenmolix-device-sim, for the line tests under Wine")
  set(PTY_MODEM_SHIM "" CACHE FILEPATH "The Linux build's libpty_modem_shim.so, for the line tests under Wine")
else()
  find_package(GTest REQUIRED)
  # The record of updates of every program the tests run goes to the build folder, never the home.
  set(PROJECT_TEST_ENVIRONMENT
    "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state;QT_QPA_PLATFORM=offscreen;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endif()

function(add_project_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${PROJECT_TEST_ENVIRONMENT}")
endfunction()

# add_mapped_port_test(NAME <name> EXECUTABLE <target> CASES <gtest filter> [WHOLE_IMAGE] [TIMEOUT <s>]
#                      [SIMULATOR <options...>] [ENVIRONMENT <VAR=value...>] [REPORT <lines...>])
# Windows build only: runs the cases of EXECUTABLE under Wine against the Linux build's device
# simulator on the pseudo terminal the prefix maps as COM5, with the modem-line shim preloaded
# (tests/serial/wine/run-on-mapped-port, one simulator per test). WHOLE_IMAGE: the device must have
# received the whole image byte-identical, then "PUSK". REPORT: lines the device's report must hold.
# Does nothing without LINUX_DEVICE_SIM, PTY_MODEM_SHIM and Wine.
function(add_mapped_port_test)
  cmake_parse_arguments(ARG "WHOLE_IMAGE" "NAME;EXECUTABLE;CASES;TIMEOUT" "SIMULATOR;ENVIRONMENT;REPORT" ${ARGN})
  if(NOT LINUX_DEVICE_SIM OR NOT PTY_MODEM_SHIM OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(STATUS "${ARG_NAME}: off (needs LINUX_DEVICE_SIM, PTY_MODEM_SHIM and Wine)")
    return()
  endif()
  set(expected_image -)
  if(ARG_WHOLE_IMAGE)
    file(SHA256 "${FIRMWARE_IMAGE}" expected_image)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 180)
  endif()
  set(environment ${PROJECT_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
  add_test(NAME ${ARG_NAME}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/end_to_end/win32/expect-device-report ${ARG_REPORT} --
            ${PROJECT_SOURCE_DIR}/tests/serial/wine/run-on-mapped-port ${WINE_PREFIX}/test-ports/com5
            ${LINUX_DEVICE_SIM} ${PTY_MODEM_SHIM} ${expected_image} ${CMAKE_CROSSCOMPILING_EMULATOR}
            -- ${ARG_SIMULATOR} -- $<TARGET_FILE:${ARG_EXECUTABLE}> --gtest_filter=${ARG_CASES})
  set_tests_properties(${ARG_NAME} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${environment}"
    RESOURCE_LOCK mapped_com5)
endfunction()
