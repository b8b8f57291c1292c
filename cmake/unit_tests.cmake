# SPDX-License-Identifier: Apache-2.0
# pelmora_unit_tests(NAME SOURCES file... LIBRARIES library...): the GoogleTest
# program NAME of a folder's unit tests (x_test.cpp beside x.cpp), linked with
# gtest_main, each of its tests a CTest test.
include_guard(GLOBAL)
function(pelmora_unit_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
