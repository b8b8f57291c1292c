# SPDX-License-Identifier: Apache-2.0
# Compiler- and processor-specific code is switched by renderer/include/pelmora/port.h
# alone (docs/architecture.md, section 1: "Compiler and processor switches
# live in one header"). This check fails on a compiler's or processor's own
# macro, an __attribute__ or an intrinsics header anywhere else in the
# program's folders. Not counted: exchange/pdf/qpdf_clang.h, which mends a
# dependency's header for one compiler and is force-included by CMake for
# that compiler only.
#   cmake -DROOT=<source tree> -P check_port_switches.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(port renderer/include/pelmora/port.h)
set(exempt exchange/pdf/qpdf_clang.h)
include(${CMAKE_CURRENT_LIST_DIR}/source_lines.cmake)
pelmora_count_source_lines(${ROOT}
  "__(SSE[0-9_]*|AVX[0-9A-Z_]*|GNUC|clang|x86_64|aarch64|ARM_NEON)__|_MSC_VER|__attribute__|<[a-z]*mmintrin\\.h>|__builtin_(prefetch|bswap)"
  "${port};${exempt}" FALSE faults)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} line(s) test the compiler or processor outside ${port}")
endif()
message("compiler and processor switches only in ${port}")
