// Text objects: one glyph row of the whole string per page row.
#pragma once
#include <cstdint>

#include "report/byte_stream.h"

namespace pelmora {

struct DrawObject;
struct RenderContext;
struct TextItem;
struct LabelItem;

struct TextData {
  int16_t x;
  const uint8_t* text;     // NUL-terminated, not owned; null draws nothing
  uint8_t flags;           // face, colour code, bold, underline
  uint8_t glyphRowOffset;  // 0, 4, ... 196
  ByteStream font;         // copy of the chosen font's stream
};

// Looks up the six fonts through the data file store into ctx.fonts.
void LoadFonts(RenderContext& ctx);
// Fills the text list element at index; text null takes the pool text of item.
void CreateTextObject(RenderContext& ctx, int32_t index, const TextItem& item, const uint8_t* text);
void TextRowCallback(DrawObject& object);
// One label slot: a text and, when framed, a label frame.
void PlaceLabel(RenderContext& ctx, const LabelItem& slot);

}  // namespace pelmora
