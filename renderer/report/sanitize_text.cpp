// SPDX-License-Identifier: Apache-2.0
// Fixed-size code page 437 texts made safe to draw.
#include "pelmora/render.h"

namespace pelmora {

void SanitizeText(uint8_t* text, uint32_t size) {
  uint32_t i = 0;
  for (; i < size && text[i] != 0; ++i) {
    if (text[i] >= 8 && text[i] <= 31) text[i] = ' ';
  }
  // No NUL within size bytes: the text keeps at most size - 1 characters.
  if (size > 0 && i == size) text[size - 1] = 0;
}

}  // namespace pelmora
