# SPDX-License-Identifier: Apache-2.0
# pelmora_viewer_test(NAME LIBS...): a Qt Test executable NAME from NAME.cpp
# beside the calling CMakeLists.txt, run offscreen by CTest with its own
# settings and data folders so no test touches the user's configuration.
include_guard(GLOBAL)
function(pelmora_viewer_test name)
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  if(NOT EXISTS ${src})
    return()
  endif()
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE ${ARGN} Qt6::Test pelmora_testsupport)
  add_test(NAME ${name} COMMAND ${name})
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}_home)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share")
endfunction()
