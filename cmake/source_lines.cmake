# SPDX-License-Identifier: Apache-2.0
# pelmora_count_source_lines(ROOT REGEX EXEMPT SKIP_TESTS OUT): names every line
# of the program's .h and .cpp files (below base, renderer, page, archive,
# exchange, cli and viewer of ROOT) that matches REGEX, "file: line", and sets
# OUT to their number. EXEMPT: files (relative to ROOT) not looked at;
# SKIP_TESTS: files with "test" in their name are not looked at either.
include_guard(GLOBAL)
function(pelmora_count_source_lines root regex exempt skip_tests out)
  set(count 0)
  foreach(folder base renderer page archive exchange cli viewer)
    file(GLOB_RECURSE files RELATIVE ${root} ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
    foreach(file IN LISTS files)
      get_filename_component(name ${file} NAME)
      if(file IN_LIST exempt OR (skip_tests AND name MATCHES "test"))
        continue()
      endif()
      file(STRINGS ${root}/${file} lines REGEX "${regex}")
      foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        message("${file}: ${line}")
        math(EXPR count "${count} + 1")
      endforeach()
    endforeach()
  endforeach()
  set(${out} ${count} PARENT_SCOPE)
endfunction()
