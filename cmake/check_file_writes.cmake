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
include(${CMAKE_CURRENT_LIST_DIR}/source_lines.cmake)
pelmora_count_source_lines(${ROOT} "O_CREAT|fopen\\([^)]*\"[wa]|std::ofstream|QSaveFile" "${exempt}" TRUE faults)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} line(s) make a file without WriteAtomically")
endif()
message("every output file is made through WriteAtomically")
