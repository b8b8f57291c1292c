// Text objects: one glyph row of the whole string per page row.
#pragma once
#include <cstdint>

#include "report/byte_stream.h"
#include "report/records.h"

namespace pelmora {

struct DrawObject;
struct RenderContext;

// Font files: 224 glyphs (byte values 32 to 255) of 64 rows of 4 bytes.
constexpr uint32_t kFontBytes = 57344;
constexpr uint32_t kGlyphBytes = 256;
constexpr int kFontCount = 6;
// In lookup order; ctx.fonts uses the same order.
extern const char* const kFontNames[kFontCount];

// Text flags: bits 0-1 face, bits 2-4 colour code, then these.
constexpr uint8_t kTextBold = 0x20;
constexpr uint8_t kTextUnderline = 0x40;
constexpr uint8_t kLabelTextFlags = 0x1C;      // face 0, black: labels of up to three characters
constexpr uint8_t kLongLabelTextFlags = 0x1D;  // face 1, black: labels of four characters

// Label slot flags.
constexpr uint8_t kLabelFramed = 0x01;
constexpr uint8_t kLabelKeepX = 0x02;  // no right alignment
constexpr uint8_t kLabelHidden = 0x04;

// Glyph rows 0 to 49 that can ink a text object's row.
constexpr int kDrawnGlyphRows = 50;

struct TextData {
  int16_t x;
  const uint8_t* text;     // NUL-terminated, not owned; null draws nothing
  uint8_t flags;           // face, colour code, bold, underline
  uint8_t glyphRowOffset;  // 0, 4, ... 196
  ByteStream font;         // copy of the chosen font's stream
  // Made once by CreateTextObject, the same for every row: each row walks
  // only text[visibleBegin, tailBegin), the characters that can paint
  // somewhere other than column 2399, from visiblePen in visibleInk.
  // Characters wholly left of column 0 come before it; from tailBegin on
  // every character starts with the pen held at column 2399, so the tail's
  // only effect is the ink it leaves on that column, kept per glyph row.
  uint32_t visibleBegin;
  uint32_t tailBegin;
  // Null, or for each byte of a pool text that is a colour code the number
  // of colour codes from it to the end of their run, so that a row steps
  // over a long run at once (only its last code counts).
  const uint16_t* codeRuns;
  int16_t visiblePen;
  uint8_t visibleInk;
  // Nibble k (low nibble first): 0 when the tail leaves column 2399 alone in
  // glyph row k, else the pixel value it leaves there plus 1.
  uint8_t tailInk[kDrawnGlyphRows / 2];
};

// Which glyph rows 0 to 49 of each of a font's glyphs hold ink within the
// face's advance (bit k: row k), so a long tail is summarised without
// reading the font once per character and row. Keyed by the font stream
// they were made from.
struct GlyphRowMasks {
  const uint8_t* base = nullptr;
  uint32_t end = 0;
  bool ready = false;
  uint64_t rows[224] = {};
};

// Looks up the six fonts through the data file store into ctx.fonts; a font
// found nowhere is an empty stream.
void LoadFonts(RenderContext& ctx);
// Index into ctx.fonts of the font that text flags choose.
int FontIndex(uint8_t flags);
// The glyph row masks of ctx.fonts[font] in ctx.fontRowMasks[font], made on
// first use in a render (only texts that run past the right edge need them)
// and again when that stream changed.
const GlyphRowMasks& FontRowMasks(RenderContext& ctx, int font);
// Fills the text list element at index (nothing when the list is absent or
// index lies outside it); text null takes the pool text at item.textOffset.
// The string must not change while the object lives.
void CreateTextObject(RenderContext& ctx, int32_t index, const TextItem& item, const uint8_t* text);
void TextRowCallback(DrawObject& object);

// Where a label slot's text and frame go.
struct LabelLayout {
  bool drawn;            // false: empty or hidden slot
  TextItem text;         // x, y and flags of the text object
  const uint8_t* chars;  // the slot's text, or null when its 5 bytes hold no NUL
  bool framed;
  int frameX, frameY;  // top-left corner of the frame, never negative
};
LabelLayout LayOutLabel(const LabelItem& slot);
// One label slot: a text and, when framed, a label frame, at the running
// text and frame indexes of ctx. The slot must live until the page is done.
void PlaceLabel(RenderContext& ctx, const LabelItem& slot);

}  // namespace pelmora
