// SPDX-License-Identifier: Apache-2.0
// Text objects: one glyph row of the whole string per page row.
#pragma once
#include <cstdint>

#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "report/byte_stream.h"
#include "report/decoded_report.h"
#include "report/records.h"

namespace pelmora {

struct DataFileStore;

// Font files: 224 glyphs (byte values 32 to 255) of 64 rows of 4 bytes.
constexpr uint32_t kFontBytes = 57344;
constexpr uint32_t kGlyphBytes = 256;
constexpr int kFontCount = 6;
// In lookup order; TextSources::fonts uses the same order.
extern const char* const kFontNames[kFontCount];

constexpr uint8_t kLabelTextFlags = 0x1C;      // face 0, black: labels of up to three characters
constexpr uint8_t kLongLabelTextFlags = 0x1D;  // face 1, black: labels of four characters

// Which glyph rows 0 to 49 of each of a font's glyphs hold ink within the
// face's advance (bit k: row k), so that a text knows its blank rows and a
// long tail is summarised without reading the font once per character and
// row. Keyed by the font stream they were made from.
struct GlyphRowMasks {
  const uint8_t* base = nullptr;
  uint32_t end = 0;
  bool ready = false;
  uint64_t rows[224] = {};
};

// For the pool string that ends at one NUL, in one font with or without
// underline: per glyph row, the last character that inks that row (pool
// index, -1 for none) and the last colour code before it (-1 for none), so
// that the tail of any text ending there is summarised without walking it.
struct PoolTailSummary {
  const uint8_t* pool;  // the pool and the font stream it was made from
  const uint8_t* fontBase;
  uint32_t fontEnd;
  int32_t lastInk[kDrawnGlyphRows];
  int32_t lastCode[kDrawnGlyphRows];
  uint8_t code[kDrawnGlyphRows];
};

// What text objects are made from besides their item and string: the six
// fonts, their glyph row masks and the colour-code runs of the string pool.
struct TextSources {
  ByteStream fonts[kFontCount];  // cournor, courbld, gothnor, gothbld, compnor, compbld
  GlyphRowMasks fontRowMasks[kFontCount];  // of the fonts above, made when first needed
  std::vector<uint16_t> poolCodeRuns;  // colour-code runs of the pool, made with the first pool text
  // Tail summaries of pool strings, made when a text's tail first needs one;
  // keyed by the NUL's pool index, the font and the underline.
  std::vector<PoolTailSummary> poolTails;
  std::unordered_map<uint32_t, uint32_t> poolTailIndex;
  // For the page's text, which paints nothing: text objects get their
  // characters' cut (visibleBegin, visiblePen, tailBegin) alone, no ink.
  bool cutOnly = false;
};

// Looks up the six fonts through the data file store into sources.fonts; a
// font found nowhere is an empty stream.
void LoadFonts(TextSources& sources, DataFileStore& store);
// Index into TextSources::fonts of the font that text flags choose.
int FontIndex(uint8_t flags);
// The glyph row masks of sources.fonts[font] in sources.fontRowMasks[font],
// made when the first text in that font is created in a render and again
// when that stream changed.
const GlyphRowMasks& FontRowMasks(TextSources& sources, int font);
// Fills element index of list (nothing when the list is absent or index lies
// outside it); text null takes the text at item.textOffset of decode's pool.
// The string must not change while the object lives.
void CreateTextObject(ObjectList& list, int32_t index, TextSources& sources, const DecodeResults& decode,
                      const TextItem& item, const uint8_t* text);
void TextRowCallback(DrawObject& object, uint8_t* row);

// Where a label slot's text and frame go.
struct LabelLayout {
  bool drawn;            // false: empty or hidden slot
  TextItem text;         // x, y and flags of the text object
  const uint8_t* chars;  // the slot's text, or null when its 5 bytes hold no NUL
  bool framed;
  int frameX, frameY;  // top-left corner of the frame, never negative
};
LabelLayout LayOutLabel(const LabelItem& slot);

}  // namespace pelmora
