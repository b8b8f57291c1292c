// Text objects draw one glyph row of their whole string per page row, straight
// from the font bytes; label slots become a right-aligned text and a frame.
#include "text/text_object.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "compose/context.h"
#include "engine/pixels.h"
#include "primitives/picture.h"

namespace pelmora {

const char* const kFontNames[kFontCount] = {"cournor.fnt", "courbld.fnt", "gothnor.fnt",
                                            "gothbld.fnt", "compnor.fnt", "compbld.fnt"};

namespace {

constexpr int kAdvance[4] = {30, 25, 18, 18};
constexpr uint8_t kGlyphRowsEnd = 200;  // after glyph row 49; rows 50-63 are never drawn
constexpr uint8_t kUnderlineRowOffset = 180;  // glyph row 45
constexpr int kLastColumn = kPageWidth - 1;
constexpr uint8_t kEmptyText[1] = {0};

// Reads the 4-byte glyph row at offset through the font's bounds; bytes
// beyond the end of a short font read as zero, so those rows paint nothing.
uint32_t ReadGlyphRow(ByteStream& font, uint32_t offset) {
  uint8_t row[4] = {0, 0, 0, 0};
  font.position = offset;
  if (font.base && font.position < font.end) {
    const uint32_t n = std::min<uint32_t>(4, font.end - font.position);
    std::memcpy(row, font.base + font.position, n);
    font.position += n;
  }
  return static_cast<uint32_t>(row[0]) << 24 | static_cast<uint32_t>(row[1]) << 16 |
         static_cast<uint32_t>(row[2]) << 8 | row[3];
}

// Paints the set bits of one glyph row (already cut to the advance) from pen
// on and returns the pen after the advance. The pen never passes column 2399,
// so pixels beyond the right edge pile up there; pixels left of column 0 are
// dropped while the pen still moves. Expects pen <= 2399.
int PaintGlyphRow(uint8_t* row, int pen, uint32_t bits, int advance, uint8_t ink) {
  if (pen >= 0 && pen + advance <= kPageWidth) {
    // Common case: the whole advance lies on the page.
    while (bits) {
      const int i = std::countl_zero(bits);
      row[pen + i] = ink;
      bits &= ~(0x80000000u >> i);
    }
    return std::min(pen + advance, kLastColumn);
  }
  if (!bits) return std::min(pen + advance, kLastColumn);
  for (int i = 0; i < advance; ++i) {
    if ((bits & (0x80000000u >> i)) && pen >= 0) row[pen] = ink;
    if (pen < kLastColumn) ++pen;
  }
  return pen;
}

}  // namespace

int FontIndex(uint8_t flags) {
  static constexpr int kFaceFont[4] = {0, 2, 4, 4};  // faces 2 and 3 share one font
  return kFaceFont[flags & 3] + ((flags & kTextBold) ? 1 : 0);
}

void LoadFonts(RenderContext& ctx) {
  for (int i = 0; i < kFontCount; ++i) {
    ByteStream font{nullptr, 0, 0};
    if (!FindDataFile(ctx.store, font, kFontNames[i])) font = ByteStream{nullptr, 0, 0};
    ctx.fonts[i] = font;
  }
}

void CreateTextObject(RenderContext& ctx, int32_t index, const TextItem& item, const uint8_t* text) {
  ObjectList& list = ctx.lists[kTextList];
  if (!list.items || index < 0 || index >= list.count) return;
  if (!text && ctx.decode.hasPool && item.textOffset >= 0) {
    // Only a text that ends inside the pool is drawn, so the row walk never
    // reads past it; an offset at the pool's end is the empty text.
    const std::vector<uint8_t>& pool = ctx.decode.pool;
    const size_t offset = static_cast<size_t>(item.textOffset);
    if (offset == pool.size()) {
      text = kEmptyText;
    } else if (offset < pool.size() && std::memchr(pool.data() + offset, 0, pool.size() - offset)) {
      text = pool.data() + offset;
    }
  }
  DrawObject& o = list.items[index];
  o.startRow = item.y;
  o.text.x = item.x;
  o.text.text = text;
  o.text.flags = item.flags;
  o.text.glyphRowOffset = 0;
  o.text.font = ctx.fonts[FontIndex(item.flags)];
  o.rowCallback = TextRowCallback;
  o.ctx = &ctx;
  o.state = kWaiting;
}

void TextRowCallback(DrawObject& object) {
  TextData& t = object.text;
  // A missing (empty) font paints nothing at all, underline included.
  if (t.text && t.font.end > 0) {
    uint8_t* row = object.ctx->scanline;
    const int advance = kAdvance[t.flags & 3];
    const uint32_t advanceMask = ~0u << (32 - advance);
    const bool underline = (t.flags & kTextUnderline) && t.glyphRowOffset == kUnderlineRowOffset;
    uint8_t ink = kColorTable[(t.flags >> 2) & 7];
    int pen = std::min<int>(t.x, kLastColumn);
    for (const uint8_t* p = t.text; *p; ++p) {
      const uint8_t b = *p;
      if (b < 8) {
        ink = kColorTable[b];
        continue;
      }
      uint32_t bits = 0;
      if (underline) {
        bits = ~0u;
      } else if (b >= 32) {  // bytes 8 to 31 are blanks, as sanitising makes them
        bits = ReadGlyphRow(t.font, (b - 32u) * kGlyphBytes + t.glyphRowOffset);
      }
      pen = PaintGlyphRow(row, pen, bits & advanceMask, advance, ink);
    }
  }
  t.glyphRowOffset = static_cast<uint8_t>(t.glyphRowOffset + 4);
  if (t.glyphRowOffset >= kGlyphRowsEnd) object.state = kIdle;
}

LabelLayout LayOutLabel(const LabelItem& slot) {
  LabelLayout l{};
  l.drawn = !(slot.x == 0 && slot.y == 0) && !(slot.flags & kLabelHidden);
  const void* nul = std::memchr(slot.text, 0, sizeof slot.text);
  // Colour codes count as characters here although they take no room.
  const int n = nul ? static_cast<int>(static_cast<const uint8_t*>(nul) - slot.text) : 4;
  l.chars = nul ? slot.text : nullptr;
  l.text.y = slot.y;
  if (n == 4) {
    l.text.flags = kLongLabelTextFlags;
    l.text.x = slot.x;
  } else {
    l.text.flags = kLabelTextFlags;
    l.text.x = (slot.flags & kLabelKeepX) ? slot.x : static_cast<int16_t>(slot.x + 100 - 30 * n);
  }
  // The 138 x 72 frame is centred on the 100 x 50 text area.
  l.framed = slot.flags & kLabelFramed;
  l.frameX = std::max(slot.x - 19, 0);
  l.frameY = std::max(slot.y - 11, 0);
  return l;
}

void PlaceLabel(RenderContext& ctx, const LabelItem& slot) {
  const LabelLayout l = LayOutLabel(slot);
  if (!l.drawn) return;
  // A slot without a NUL would be read past its 5 bytes; it draws no text.
  CreateTextObject(ctx, ctx.textIndex++, l.text, l.chars ? l.chars : kEmptyText);
  if (l.framed) CreateLabelFrame(ctx, ctx.frameIndex++, l.frameX, l.frameY);
}

}  // namespace pelmora
