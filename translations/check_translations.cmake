# SPDX-License-Identifier: Apache-2.0
# Extracts the source texts of the viewer with lupdate into a fresh file and
# checks each committed translation against it (check_translations.py).
# cmake -DLUPDATE= -DPYTHON= -DSOURCES= -DTS_FILES= -DCHECK= -DWORK= -P check_translations.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${LUPDATE} -silent -no-obsolete -locations none -source-language en ${SOURCES}
                        -ts ${WORK}/extracted.ts
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed")
endif()
separate_arguments(ts UNIX_COMMAND "${TS_FILES}")
execute_process(COMMAND ${PYTHON} ${CHECK} ${WORK}/extracted.ts ${TS_FILES} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "translations are not complete")
endif()
