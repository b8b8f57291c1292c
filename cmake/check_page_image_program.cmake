# SPDX-License-Identifier: Apache-2.0
# pelmora-render writes page images and hands PDF and DICOM runs to a
# documents program, so that it loads none of the document libraries
# (docs/architecture.md, section 1: "pelmora-render is several programs"). This
# check fails when the program needs one of them (or Qt, or OpenSSL).
#   cmake -DREADELF=<readelf> -DPROGRAM=<pelmora-render> -P check_page_image_program.cmake
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot read the dynamic section of ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
set(found "")
foreach(entry IN LISTS needed)
  if(entry MATCHES "libdcm|libofstd|libqpdf|libQt|libcrypto|libssl")
    list(APPEND found "${entry}")
  endif()
endforeach()
if(found)
  # A plain message is printed as it is; an error's text is wrapped at the
  # terminal width, which would split what a test looks for.
  message("${PROGRAM} needs document libraries: ${found}")
  message(FATAL_ERROR "a page image program must load no document library")
endif()
message("${PROGRAM} needs no document library")
