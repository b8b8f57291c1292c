# SPDX-License-Identifier: Apache-2.0
# Writes a C++ file that holds the bytes of INPUT as the array NAME in the
# pelmora::exchange namespace, with NAME_SIZE its length.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <cstdint>\nnamespace pelmora::exchange {\nextern const uint8_t ${NAME}[] = {\n${bytes}};\nextern const size_t ${NAME}_SIZE = ${size};\n}\n")
