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
else()
  find_package(GTest REQUIRED)
  set(PROJECT_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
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
