# One object library per source folder, and one test program per test folder.
#
#   orrin_module(NAME DEPS <modules and libraries>...)
#     Compiles every .cpp under src/<NAME>/ (found anew at each build, so parallel work never edits one list)
#     into the object library orrin_<NAME>. Includes are rooted at src/, so code writes "core/ref.h".
#
#   orrin_tests(NAME DEPS ...)
#     Links every *_test.cpp under tests/<NAME>/ into one GoogleTest program; each test runs in a process of
#     its own under CTest and carries the label NAME.

function(orrin_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  add_library(orrin_${name} OBJECT ${sources})
  target_include_directories(orrin_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(orrin_${name} PUBLIC ${ARG_DEPS})
endfunction()

function(orrin_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  gtest_discover_tests(test_${name}
    PROPERTIES LABELS ${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()
