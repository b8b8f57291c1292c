// SPDX-License-Identifier: Apache-2.0
// Fixed-size code page 437 texts made safe to draw.
#include "pelmora/port.h"
#include "pelmora/render.h"

namespace pelmora {

void SanitizeText(uint8_t* text, uint32_t size) {
  uint32_t i = 0;
#if PELMORA_SSE2
  // 16 bytes at a time up to the block that holds the NUL, which the loop
  // below finishes: blanks for bytes 8 to 31, nothing read past size.
  const __m128i eight = _mm_set1_epi8(8), span = _mm_set1_epi8(31 - 8), blank = _mm_set1_epi8(' ');
  for (; i + 16 <= size; i += 16) {
    auto* at = reinterpret_cast<__m128i*>(text + i);
    const __m128i v = _mm_loadu_si128(at);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) break;
    const __m128i d = _mm_sub_epi8(v, eight);
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(d, span), d);  // byte - 8 <= 23
    if (_mm_movemask_epi8(control))
      _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(control, v), _mm_and_si128(control, blank)));
  }
#endif
  for (; i < size && text[i] != 0; ++i) {
    if (text[i] >= 8 && text[i] <= 31) text[i] = ' ';
  }
  // No NUL within size bytes: the text keeps at most size - 1 characters.
  if (size > 0 && i == size) text[size - 1] = 0;
}

}  // namespace pelmora
