# SPDX-License-Identifier: Apache-2.0
# Every output file is written through pelmora::WriteAtomically
# (docs/architecture.md, section 1: "Every output file the program makes
# goes through pelmora::WriteAtomically"). This check fails on the usual
# ways of making a file elsewhere in the program's folders: open with
# O_CREAT, fopen for writing or appending, std::ofstream and QSaveFile.
# Tests are not looked at. Not counted: base/file_io.cpp (the writer itself)
# and exchange/pacs/send_journal.cpp (the journal's lock file; SQLite keeps
# its database by its own means).
#   cmake -DROOT=<source tree> -P check_file_writes.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(exempt base/file_io.cpp exchange/pacs/send_journal.cpp)
set(faults 0)
foreach(folder base renderer page archive exchange cli viewer)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    if(file IN_LIST exempt OR name MATCHES "test")
      continue()
    endif()
    file(STRINGS ${ROOT}/${file} lines REGEX "O_CREAT|fopen\\([^)]*\"[wa]|std::ofstream|QSaveFile")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      message("${file}: ${line}")
      math(EXPR faults "${faults} + 1")
    endforeach()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} line(s) make a file without WriteAtomically")
endif()
message("every output file is made through WriteAtomically")
