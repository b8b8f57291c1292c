# SPDX-License-Identifier: Apache-2.0
# Checks that the includes between the renderer's folders run one way
# (docs/architecture.md, section 1: "Inside renderer/ the same rule holds"):
#   compose/ > text/, primitives/ > engine/ > datafiles/ > report/ > include/ (the public header)
# A file may include headers of its own folder and of folders below it; text/
# and primitives/ do not include each other. Tests (*_test.cpp, *_test_rig.h)
# follow the same rule and may also include the test support library (support/).
#   cmake -DROOT=<renderer folder> -P check_renderer_layers.cmake
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<renderer folder> -P check_renderer_layers.cmake")
endif()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(rank_include -1)
set(rank_pelmora -1)  # the public header, included as "pelmora/render.h"
set(rank_report 0)
set(rank_datafiles 1)
set(rank_engine 2)
set(rank_text 3)
set(rank_primitives 3)
set(rank_compose 4)

file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.cpp)
set(faults 0)
foreach(file IN LISTS files)
  set(is_test FALSE)
  if(file MATCHES "_test\\.cpp$" OR file MATCHES "_test_rig\\.h$")
    set(is_test TRUE)
  endif()
  string(REGEX MATCH "^[^/]+" from "${file}")
  if(NOT DEFINED rank_${from})
    continue()  # generated or foreign files
  endif()
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      message("${file} includes ${header}: name a folder of the renderer")
      math(EXPR faults "${faults} + 1")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" to "${header}")
    if(to STREQUAL from OR (is_test AND to STREQUAL "support"))
      continue()
    endif()
    if(NOT DEFINED rank_${to})
      message("${file} includes ${header}: not a folder of the renderer")
      math(EXPR faults "${faults} + 1")
    elseif(NOT rank_${to} LESS rank_${from})
      message("${file} includes ${header}: ${to}/ is not below ${from}/")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the direction of the renderer's layers")
endif()
list(LENGTH files count)
message("renderer layers: ${count} files checked, includes run one way")
