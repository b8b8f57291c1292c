# SPDX-License-Identifier: Apache-2.0
# pelmora-samplegen --help prints its usage and writes nothing; an unknown
# option is a usage error and makes no folder of that name either.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GEN} --help WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "usage: pelmora-samplegen OUT_DIR")
  message(FATAL_ERROR "--help: status ${rc}, output: ${out}")
endif()
execute_process(COMMAND ${GEN} --bogus WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "unknown option '--bogus'")
  message(FATAL_ERROR "--bogus: status ${rc}, error: ${err}")
endif()
file(GLOB left ${WORK}/*)
if(left)
  message(FATAL_ERROR "files were written: ${left}")
endif()
