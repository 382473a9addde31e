# One object library per source folder, and one test program per test folder.
#
#   orrin_module(NAME DEPS <modules and libraries>... [REACH all|public|none] [HOOKS on|off])
#     Compiles every .cpp under src/<NAME>/ (found anew at each build, so parallel work never edits one list)
#     into the object library orrin_<NAME>. Includes are rooted at src/, so code writes "core/ref.h".
#     REACH and HOOKS are the folder's reflection defaults (cmake/reflect.cmake).
#
#   orrin_tests(NAME [PEERS] DEPS ...)
#     Links every .cpp under tests/<NAME>/ (the *_test.cpp files and their helpers) into one GoogleTest program,
#     test_<NAME>; each test runs in a process of its own under CTest, is named <NAME>.<Suite>.<Test> and carries
#     the label NAME. A program that links orrin_test_support (or says PEERS) has CTest unpack the test peers first
#     (tests/support/CMakeLists.txt).
#     A suite whose name ends in "Threaded" (TEST(QueueThreaded, ...)) also runs under the thread sanitizer, whose
#     test preset selects exactly those. The target threaded_tests builds the programs that hold one; in the thread
#     sanitizer's build such a program compiles only its files that hold a threaded suite and the helpers that hold
#     no test at all (fixtures, peers). The files are read when CMake configures; there, an edit to a file without
#     a threaded suite configures again at the next build, so that a suite it gains is never left out.

include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/reflect.cmake)

# The standard headers that nearly every file includes, parsed once per build instead of once per file.
set(ORRIN_PRECOMPILED_HEADERS
    <algorithm> <atomic> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional> <string>
    <string_view> <type_traits> <unordered_map> <utility> <variant> <vector>)

option(ORRIN_USE_PCH "Precompile the common standard headers" ON)

# Builds the precompiled headers that targets of one kind share, in an empty unit of their own.
function(orrin_add_pch name)
  cmake_parse_arguments(ARG "" "" "HEADERS;DEPS" ${ARGN})
  set(unit ${CMAKE_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "// Carries the precompiled headers of ${name}.\n")
  add_library(${name} OBJECT ${unit})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# The test programs of the development builds are not optimised: a test body runs once, and most of a test file's
# compile went into optimising what the test macros expand to. The code under test keeps the build's own level.
set(ORRIN_TEST_COMPILE_OPTIONS)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(ORRIN_TEST_COMPILE_OPTIONS -O0)
endif()

if(ORRIN_USE_PCH)
  orrin_add_pch(orrin_pch HEADERS ${ORRIN_PRECOMPILED_HEADERS})
  if(ORRIN_TESTS)
    orrin_add_pch(orrin_test_pch HEADERS ${ORRIN_PRECOMPILED_HEADERS} <gtest/gtest.h> <gmock/gmock.h>
                  DEPS GTest::gtest GTest::gmock)
    # A precompiled header serves only units compiled with its own optimisation.
    target_compile_options(orrin_test_pch PRIVATE ${ORRIN_TEST_COMPILE_OPTIONS})
  endif()
endif()

# Gives a target the precompiled headers of its kind (orrin_pch or orrin_test_pch).
function(orrin_precompile target kind)
  if(ORRIN_USE_PCH)
    target_precompile_headers(${target} REUSE_FROM ${kind})
  endif()
endfunction()

function(orrin_module name)
  cmake_parse_arguments(ARG "" "REACH;HOOKS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  add_library(orrin_${name} OBJECT ${sources})
  target_include_directories(orrin_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(orrin_${name} PUBLIC ${ARG_DEPS})
  orrin_precompile(orrin_${name} orrin_pch)

  # Generated reflection tables join the library here.
  orrin_reflect(orrin_${name} NAME ${name} DIR ${CMAKE_SOURCE_DIR}/src/${name} ROOT ${CMAKE_SOURCE_DIR}/src
                REACH ${ARG_REACH} HOOKS ${ARG_HOOKS})
endfunction()

function(orrin_tests name)
  cmake_parse_arguments(ARG "PEERS" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()

  # A test starts on a line that opens with one of GoogleTest's test macros; a threaded one names a suite that ends
  # in Threaded. Files without a test (fixtures, peers) are helpers, which every program keeps.
  set(test_opening "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t]*")
  set(threaded)
  set(unthreaded)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} openings REGEX "${test_opening}" ENCODING UTF-8)
    if(openings)
      list(FILTER openings INCLUDE REGEX "${test_opening}[A-Za-z0-9_]*Threaded[ \t]*,")
      if(openings)
        list(APPEND threaded ${source})
      else()
        list(APPEND unthreaded ${source})
      endif()
    endif()
  endforeach()
  if(ORRIN_SANITIZE MATCHES "thread")  # whose run takes the threaded suites alone
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${unthreaded})
    if(threaded)
      list(REMOVE_ITEM sources ${unthreaded})
    endif()
  endif()

  add_executable(test_${name} ${sources})
  if(NOT TARGET threaded_tests)
    add_custom_target(threaded_tests)
  endif()
  if(threaded)
    add_dependencies(threaded_tests test_${name})
  endif()
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(test_${name} PRIVATE ${ORRIN_TEST_COMPILE_OPTIONS})
  orrin_precompile(test_${name} orrin_test_pch)
  set(fixtures)
  if(ARG_PEERS OR "orrin_test_support" IN_LIST ARG_DEPS)
    set(fixtures FIXTURES_REQUIRED peers)
  endif()
  gtest_discover_tests(test_${name}
    TEST_PREFIX ${name}.
    # A test that hangs fails after ten minutes rather than holding the whole run.
    PROPERTIES LABELS ${name} ENVIRONMENT "ORRIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}" TIMEOUT 600 ${fixtures}
               ENVIRONMENT_MODIFICATION LP_NUM_THREADS=set:0  # the software rasteriser draws on the test's thread
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    # Listing the tests when CTest starts, not right after the link: a program that another build step still holds
    # open cannot be run ("Text file busy").
    DISCOVERY_MODE PRE_TEST)
endfunction()
