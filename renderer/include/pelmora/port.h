// SPDX-License-Identifier: Apache-2.0
// What depends on the compiler or the processor, in one place, for the
// renderer and page/. Code elsewhere tests these switches, never a compiler's
// or processor's own macro, and keeps a plain C++ path for when a switch is 0:
//   PELMORA_SSE2           SSE2 intrinsics may be used (<emmintrin.h> is included)
//   PELMORA_VECTOR_TYPES   port::U8x16, I8x16, U16x8: 16-byte vectors with
//                          element-wise operators, and __builtin_shufflevector
//   PELMORA_ALWAYS_INLINE, PELMORA_NOINLINE   written before a function
//   PELMORA_PREFETCH(p)    a hint that *p is read soon (nothing where unknown)
//   port::ByteSwap64(v)    the bytes of v in reverse order
#pragma once
#include <cstdint>

#if defined(__SSE2__)
#define PELMORA_SSE2 1
#include <emmintrin.h>
#else
#define PELMORA_SSE2 0
#endif

#if defined(__GNUC__)  // GCC and Clang
#define PELMORA_VECTOR_TYPES 1
#define PELMORA_ALWAYS_INLINE [[gnu::always_inline]]
#define PELMORA_NOINLINE [[gnu::noinline]]
#define PELMORA_PREFETCH(p) __builtin_prefetch(p)
#else
#define PELMORA_VECTOR_TYPES 0
#define PELMORA_ALWAYS_INLINE
#define PELMORA_NOINLINE
#define PELMORA_PREFETCH(p) ((void)0)
#endif

namespace pelmora::port {

#if PELMORA_VECTOR_TYPES
using U8x16 = uint8_t __attribute__((vector_size(16)));
using I8x16 = int8_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));
#endif

inline uint64_t ByteSwap64(uint64_t v) {
#if defined(__GNUC__)
  return __builtin_bswap64(v);
#else
  v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
  v = ((v & 0x0000FFFF0000FFFFull) << 16) | ((v >> 16) & 0x0000FFFF0000FFFFull);
  return (v << 32) | (v >> 32);
#endif
}

}  // namespace pelmora::port
