# SPDX-License-Identifier: Apache-2.0
# The folders above the renderer use only the folders below them
# (docs/architecture.md, section 1: "Each folder is a library of its own and
# uses only the folders below it"). This check fails on an include that names
# a folder of the same rank or above (page/ and archive/ are side by side, as
# are cli/ and viewer/); a test (a file with "test" in its name) may also
# include the test support library (support/). Includes of other names
# (dependencies, a library's own subfolders) are not looked at.
#   cmake -DROOT=<source tree> -P check_folder_layers.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(rank_renderer 0)
set(rank_pelmora 0)  # the renderer's public headers
set(rank_base 1)
set(rank_page 2)
set(rank_archive 2)
set(rank_exchange 3)
set(rank_cli 4)
set(rank_viewer 4)
set(faults 0)
set(count 0)
foreach(from base page archive exchange cli viewer)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${from}/*.h ${ROOT}/${from}/*.cpp)
  foreach(file IN LISTS files)
    math(EXPR count "${count} + 1")
    get_filename_component(name ${file} NAME)
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+" to "${header}")
      if(to STREQUAL "support")
        if(NOT name MATCHES "test")
          message("${file} includes ${header}: only tests use the test support library")
          math(EXPR faults "${faults} + 1")
        endif()
        continue()
      endif()
      if(NOT DEFINED rank_${to} OR to STREQUAL from)
        continue()
      endif()
      if(NOT rank_${to} LESS rank_${from})
        message("${file} includes ${header}: ${to}/ is not below ${from}/")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the direction of the layers")
endif()
message("folder layers: ${count} files checked, includes run one way")
