// SPDX-License-Identifier: Apache-2.0
// Text objects draw one glyph row of their whole string per page row, straight
// from the font bytes; label slots are laid out as a right-aligned text and a frame.
#include "text/text_object.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "datafiles/data_file_store.h"
#include "engine/pixels.h"
#include "pelmora/port.h"


namespace pelmora {

const char* const kFontNames[kFontCount] = {"cournor.fnt", "courbld.fnt", "gothnor.fnt",
                                            "gothbld.fnt", "compnor.fnt", "compbld.fnt"};

namespace {

constexpr int kAdvance[4] = {30, 25, 18, 18};
constexpr int kFontAdvance[kFontCount] = {30, 30, 25, 25, 18, 18};  // by font, as FontIndex chooses
constexpr uint8_t kGlyphRowsEnd = 200;  // after glyph row 49; rows 50-63 are never drawn
constexpr uint8_t kUnderlineRowOffset = 180;  // glyph row 45
constexpr int kLastColumn = kPageWidth - 1;
constexpr uint8_t kEmptyText[1] = {0};

// The text record must not make every object larger.
static_assert(sizeof(TextData) <= sizeof(TraceData));

// The pixel value plus 1 that t's tail leaves on column 2399 in glyph row k
// (0 to 49), 0 for none.
inline int TailInk(const TextData& t, unsigned k) { return t.tailInk[k / 2] >> (4 * (k & 1)) & 0x0F; }

inline uint32_t BigEndianRow(const uint8_t* g) {
  return static_cast<uint32_t>(g[0]) << 24 | static_cast<uint32_t>(g[1]) << 16 | static_cast<uint32_t>(g[2]) << 8 |
         g[3];
}

// A glyph row that ends past the end of a short font: the bytes beyond it
// read as zero, so those pixels paint nothing.
uint32_t ShortGlyphRow(const ByteStream& font, uint32_t at) {
  uint8_t row[4] = {0, 0, 0, 0};
  if (font.base && at < font.end) std::memcpy(row, font.base + at, std::min<uint32_t>(4, font.end - at));
  return BigEndianRow(row);
}

// The 4-byte glyph row at offset at of a font, the leftmost pixel in the top bit.
inline uint32_t GlyphRow(const ByteStream& font, uint32_t at) {
  if (font.base && at + 4 <= font.end) [[likely]] return BigEndianRow(font.base + at);
  return ShortGlyphRow(font, at);
}

// Per glyph byte (MSB = leftmost pixel), the mask of the 8 pixels it sets:
// 0xFF in the bytes of set pixels, in memory order.
constexpr std::array<uint64_t, 256> MakeLaneMasks() {
  std::array<uint64_t, 256> masks{};
  for (int g = 0; g < 256; ++g) {
    uint64_t m = 0;
    for (int i = 0; i < 8; ++i) {
      if (!(g & (0x80 >> i))) continue;
      const int shift = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
      m |= uint64_t{0xFF} << shift;
    }
    masks[g] = m;
  }
  return masks;
}
constexpr std::array<uint64_t, 256> kLaneMasks = MakeLaneMasks();

// Stores ink into the pixels of one 8-pixel lane that glyph byte g sets.
inline void BlendLane(uint8_t* at, uint32_t g, uint64_t inks) {
  const uint64_t mask = kLaneMasks[g];
  uint64_t v;
  std::memcpy(&v, at, 8);
  v = (v & ~mask) | (inks & mask);
  std::memcpy(at, &v, 8);
}

// The four bytes of a glyph row as they lie in the font, in one word.
inline uint32_t GlyphWord(const uint8_t* g) {
  uint32_t w;
  std::memcpy(&w, g, 4);
  return w;
}

// The word that cuts a GlyphWord to the first advance pixels.
constexpr uint32_t AdvanceCut(int advance) {
  const uint32_t bits = ~0u << (32 - advance);
  const std::array<uint8_t, 4> bytes = {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                                        static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
  return std::bit_cast<uint32_t>(bytes);
}

// Stores ink into the pixels of at[0, kAdvance) that glyph row word w (cut
// to the advance) sets; the other pixels keep their values. Only the
// advance's pixels are stored: the next character's pixels follow at once,
// and loading bytes that still wait to be stored would stall.
#if PELMORA_SSE2
using RowInk = __m128i;
inline RowInk MakeRowInk(uint8_t ink) { return _mm_set1_epi8(static_cast<char>(ink)); }

// Each byte of w is spread over its eight pixels and tested against its
// bit, giving pixels 0 to 31; the advance's first and last 16 pixels are
// blended, both loaded before either is stored: where they overlap they
// blend the same pixels with the same bits.
template <int kAdvance>
inline void BlendGlyphRow(uint8_t* at, uint32_t w, RowInk ink) {
  static_assert(kAdvance >= 16 && kAdvance <= 32);
  const __m128i bit = _mm_set_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  __m128i g = _mm_cvtsi32_si128(static_cast<int>(w));
  g = _mm_unpacklo_epi8(g, g);
  g = _mm_unpacklo_epi16(g, g);
  const __m128i first = _mm_cmpeq_epi8(_mm_and_si128(_mm_unpacklo_epi32(g, g), bit), bit);
  const __m128i second = _mm_cmpeq_epi8(_mm_and_si128(_mm_unpackhi_epi32(g, g), bit), bit);
  const __m128i last = _mm_or_si128(_mm_srli_si128(first, kAdvance - 16), _mm_slli_si128(second, 32 - kAdvance));
  auto* left = reinterpret_cast<__m128i*>(at);
  auto* right = reinterpret_cast<__m128i*>(at + kAdvance - 16);
  const __m128i l = _mm_loadu_si128(left);
  const __m128i r = _mm_loadu_si128(right);
  _mm_storeu_si128(left, _mm_or_si128(_mm_andnot_si128(first, l), _mm_and_si128(first, ink)));
  _mm_storeu_si128(right, _mm_or_si128(_mm_andnot_si128(last, r), _mm_and_si128(last, ink)));
}
#else
using RowInk = uint8_t;
inline RowInk MakeRowInk(uint8_t ink) { return ink; }

template <int kAdvance>
inline void BlendGlyphRow(uint8_t* at, uint32_t w, RowInk ink) {
  uint8_t g[4];
  std::memcpy(g, &w, 4);
  for (int i = 0; i < kAdvance; ++i) {
    if (g[i / 8] & (0x80 >> (i % 8))) at[i] = ink;
  }
}
#endif

// Paints the set bits of one glyph row (already cut to the advance) from pen
// on and returns the pen after the advance. The pen never passes column 2399,
// so pixels beyond the right edge pile up there; pixels left of column 0 are
// dropped while the pen still moves. Expects pen <= 2399.
int PaintGlyphRow(uint8_t* row, int pen, uint32_t bits, int advance, uint8_t ink) {
  if (pen >= 0 && pen + 32 <= kPageWidth) {
    // Common case: all 32 pixels of the glyph row lie on the page, so it is
    // blended in 8-pixel lanes; bits past the advance are already clear, so
    // those pixels keep their values.
    if (bits) {
      const uint64_t inks = uint64_t{ink} * 0x0101010101010101u;
      uint8_t* at = row + pen;
      BlendLane(at, bits >> 24, inks);
      BlendLane(at + 8, bits >> 16 & 0xFF, inks);
      BlendLane(at + 16, bits >> 8 & 0xFF, inks);
      if (advance > 24) BlendLane(at + 24, bits & 0xFF, inks);
    }
    return pen + advance;
  }
  if (pen >= 0 && pen + advance <= kPageWidth) {
    // Near the right edge: the advance lies on the page, the glyph row not.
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

// Per pool byte, the colour codes from it to the end of their run (0 for
// other bytes); made once per render. Null when there is no memory for it:
// rows then walk the codes one by one, which draws the same.
const uint16_t* PoolCodeRuns(TextSources& sources, const std::vector<uint8_t>& pool) {
  static_assert(kMaxPoolBytes < UINT16_MAX, "run lengths fit 16 bits");
  std::vector<uint16_t>& runs = sources.poolCodeRuns;
  if (runs.size() == pool.size()) return runs.data();
  try {
    runs.assign(pool.size(), 0);
  } catch (const std::bad_alloc&) {
    runs.clear();
    return nullptr;
  }
  uint16_t run = 0;
  for (size_t i = pool.size(); i-- > 0;) {
    run = (pool[i] >= 1 && pool[i] <= 7) ? static_cast<uint16_t>(run + 1) : 0;
    runs[i] = run;
  }
  return runs.data();
}

// Leaves, per glyph row, the pixel value of the last ink in run on column
// 2399: the rows of run take ink, overriding what earlier characters left.
void ApplyTailRun(uint64_t (&byInk)[8], uint64_t run, uint8_t ink) {
  if (!run) return;
  for (uint64_t& rows : byInk) rows &= ~run;
  byInk[ink] |= run;
}

// Finds the part of t's string that each row walks and summarises the tail,
// in one forward pass over the string. The pen and the ink at each character
// do not depend on the row, so this holds for all 50 rows.
// Rows a tail character inks on column 2399: its glyph rows and the underline.
inline uint64_t TailRows(const GlyphRowMasks& masks, uint8_t b, uint64_t underline) {
  return (b >= 32 ? masks.rows[b - 32] : 0) | underline;
}

const PoolTailSummary* MakePoolTail(PoolTailSummary& s, const std::vector<uint8_t>& pool, size_t end,
                                    const GlyphRowMasks& masks, uint64_t underline);

// The tail summary of the pool string that ends at the NUL at pool index
// end, made by one backward walk to the string's start (the NUL before it)
// on first use in a render. Null when there is no memory for it.
const PoolTailSummary* PoolTail(TextSources& sources, const std::vector<uint8_t>& pool, size_t end,
                                const GlyphRowMasks& masks, int font, uint64_t underline) {
  const auto key = static_cast<uint32_t>(end * 12 + static_cast<size_t>(font) * 2 + (underline ? 1 : 0));
  try {
    const auto [it, added] = sources.poolTailIndex.try_emplace(key, static_cast<uint32_t>(sources.poolTails.size()));
    if (!added) {
      PoolTailSummary& s = sources.poolTails[it->second];
      if (s.pool == pool.data() && s.fontBase == masks.base && s.fontEnd == masks.end) return &s;
      return MakePoolTail(s, pool, end, masks, underline);
    }
    try {
      sources.poolTails.emplace_back();
    } catch (const std::bad_alloc&) {
      sources.poolTailIndex.erase(it);
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return MakePoolTail(sources.poolTails.back(), pool, end, masks, underline);
}

const PoolTailSummary* MakePoolTail(PoolTailSummary& s, const std::vector<uint8_t>& pool, size_t end,
                                    const GlyphRowMasks& masks, uint64_t underline) {
  s.pool = pool.data();
  s.fontBase = masks.base;
  s.fontEnd = masks.end;
  std::fill(std::begin(s.lastInk), std::end(s.lastInk), -1);
  std::fill(std::begin(s.lastCode), std::end(s.lastCode), -1);
  std::memset(s.code, 0, sizeof s.code);
  constexpr uint64_t kAllRows = (uint64_t{1} << kDrawnGlyphRows) - 1;
  uint64_t found = 0, awaitingCode = 0;
  for (size_t i = end; i-- > 0 && pool[i] != 0;) {
    const uint8_t b = pool[i];
    if (b < 8) {
      for (uint64_t rows = awaitingCode; rows; rows &= rows - 1) {
        const int k = std::countr_zero(rows);
        s.lastCode[k] = static_cast<int32_t>(i);
        s.code[k] = b;
      }
      awaitingCode = 0;
      if (found == kAllRows) break;
      continue;
    }
    const uint64_t fresh = TailRows(masks, b, underline) & ~found & kAllRows;
    for (uint64_t rows = fresh; rows; rows &= rows - 1) s.lastInk[std::countr_zero(rows)] = static_cast<int32_t>(i);
    found |= fresh;
    awaitingCode |= fresh;
  }
  return &s;
}

// pool: the pool when t's string lies in it, else null.
void DivideText(TextSources& sources, TextData& t, int font, const std::vector<uint8_t>* pool) {
  t.visibleBegin = t.fastBegin = t.fastEnd = t.tailBegin = 0;
  t.inkRows = 0;
  t.visiblePen = 0;
  t.visibleInk = 0;
  std::memset(t.tailInk, 0, sizeof t.tailInk);
  if (!t.text) return;
  const int advance = kAdvance[t.flags & 3];
  uint8_t ink = kColorTable[(t.flags >> 2) & 7];
  int pen = std::min<int>(t.x, kLastColumn);
  const uint8_t* p = t.text;
  // Characters whose whole advance lies left of column 0 paint nothing.
  for (; *p; ++p) {
    if (*p < 8) {
      ink = kColorTable[*p];
    } else if (pen + advance <= 0) {
      pen += advance;
    } else {
      break;
    }
  }
  t.visibleBegin = static_cast<uint32_t>(p - t.text);
  t.visiblePen = static_cast<int16_t>(pen);
  t.visibleInk = ink;
  if (sources.cutOnly) {
    // Where the pen reaches column 2399, as below.
    for (; *p && pen < kLastColumn; ++p) {
      if (*p >= 8) pen = std::min(pen + advance, kLastColumn);
    }
    t.fastBegin = t.fastEnd = t.visibleBegin;
    t.tailBegin = static_cast<uint32_t>(p - t.text);
    return;
  }
  const GlyphRowMasks& masks = FontRowMasks(sources, font);
  const uint64_t underline = (t.flags & kTextUnderline) ? uint64_t{1} << (kUnderlineRowOffset / 4) : 0;
  // Characters that start left of column 2399; the pen stops there. The pen
  // grows by the advance, so the characters whose whole glyph row lies on
  // the page follow one another.
  const uint8_t* fastBegin = nullptr;
  const uint8_t* fastEnd = nullptr;
  uint64_t inkRows = 0;
  for (; *p && pen < kLastColumn; ++p) {
    if (*p < 8) {
      ink = kColorTable[*p];
    } else {
      if (pen >= 0 && pen + 32 <= kPageWidth) {
        if (!fastBegin) fastBegin = p;
        fastEnd = p + 1;
      }
      inkRows |= TailRows(masks, *p, underline);
      pen = std::min(pen + advance, kLastColumn);
    }
  }
  t.fastBegin = fastBegin ? static_cast<uint32_t>(fastBegin - t.text) : t.visibleBegin;
  t.fastEnd = fastBegin ? static_cast<uint32_t>(fastEnd - t.text) : t.visibleBegin;
  t.tailBegin = static_cast<uint32_t>(p - t.text);
  t.inkRows = inkRows;
  if (!*p) return;
  // The tail: each character paints its inked glyph rows on column 2399, so
  // per glyph row the last character with ink there decides the pixel. A run
  // of characters in one ink is gathered into one mask of rows.
  if (pool) {
    // Many texts share the end of one long pool string: its summary, made
    // once, gives each row's last inking character and the code before it.
    const auto tail = static_cast<size_t>(p - pool->data());
    const auto* nul = static_cast<const uint8_t*>(std::memchr(p, 0, pool->size() - tail));
    const PoolTailSummary* s =
        nul ? PoolTail(sources, *pool, static_cast<size_t>(nul - pool->data()), masks, font, underline) : nullptr;
    if (s) {
      const auto begin = static_cast<int32_t>(tail);
      for (int k = 0; k < kDrawnGlyphRows; ++k) {
        if (s->lastInk[k] < begin) continue;
        const uint8_t v = s->lastCode[k] >= begin ? kColorTable[s->code[k]] : ink;
        t.tailInk[k / 2] |= static_cast<uint8_t>((v + 1) << (4 * (k & 1)));
      }
      return;
    }
  }
  uint64_t byInk[8] = {};  // by pixel value 0 to 7
  uint64_t run = 0;
  for (; *p; ++p) {
    const uint8_t b = *p;
    if (b < 8) {
      ApplyTailRun(byInk, run, ink);
      run = 0;
      ink = kColorTable[b];
    } else {
      run |= TailRows(masks, b, underline);
    }
  }
  ApplyTailRun(byInk, run, ink);
  for (int v = 0; v < 8; ++v) {
    for (int k = 0; k < kDrawnGlyphRows; ++k) {
      if (byInk[v] >> k & 1) t.tailInk[k / 2] |= static_cast<uint8_t>((v + 1) << (4 * (k & 1)));
    }
  }
}

// One glyph row of the visible characters, each through PaintGlyphRow: the
// underline row, and fonts too short to hold the row of every glyph.
void PaintRowPlain(const TextData& t, uint8_t* row, bool underline) {
  const int advance = kAdvance[t.flags & 3];
  const uint32_t advanceMask = ~0u << (32 - advance);
  uint8_t ink = t.visibleInk;
  int pen = t.visiblePen;
  const uint8_t* const tail = t.text + t.tailBegin;
  for (const uint8_t* p = t.text + t.visibleBegin; p < tail; ++p) {
    const uint8_t b = *p;
    if (b < 8) {
      if (t.codeRuns && t.codeRuns[p - t.text] > 1) p += t.codeRuns[p - t.text] - 1;
      ink = kColorTable[*p];
      continue;
    }
    uint32_t bits = 0;
    if (underline) {
      bits = ~0u;
    } else if (b >= 32) {  // bytes 8 to 31 are blanks, as sanitising makes them
      bits = GlyphRow(t.font, (b - 32u) * kGlyphBytes + t.glyphRowOffset);
    }
    pen = PaintGlyphRow(row, pen, bits & advanceMask, advance, ink);
  }
}

// One glyph row of the visible characters from a font that holds it for
// every glyph, in face advance kAdvance. The characters of [fastBegin,
// fastEnd) lie wholly on the page and are blended 16 pixels at a time; the
// few before and after them take PaintGlyphRow.
template <int kAdvance>
void PaintWholeFontRow(const TextData& t, uint8_t* row) {
  const uint32_t advanceMask = ~0u << (32 - kAdvance);
  const uint8_t* const rows = t.font.base + t.glyphRowOffset;
  uint8_t ink = t.visibleInk;
  int pen = t.visiblePen;
  const uint8_t* p = t.text + t.visibleBegin;
  // Steps over colour codes at p, leaving ink at the last of them.
  auto takeCodes = [&t, &p, &ink] {
    if (t.codeRuns && t.codeRuns[p - t.text] > 1) p += t.codeRuns[p - t.text] - 1;
    ink = kColorTable[*p];
  };
  auto paintEdge = [&](const uint8_t* end) {
    for (; p < end; ++p) {
      const uint8_t b = *p;
      if (b < 8) {
        takeCodes();
        continue;
      }
      const uint32_t bits = b >= 32 ? BigEndianRow(rows + (b - 32u) * kGlyphBytes) : 0;
      pen = PaintGlyphRow(row, pen, bits & advanceMask, kAdvance, ink);
    }
  };
  paintEdge(t.text + t.fastBegin);
  const uint8_t* const fastEnd = t.text + t.fastEnd;
  constexpr uint32_t cut = AdvanceCut(kAdvance);
  RowInk inks = MakeRowInk(ink);
  for (; p < fastEnd; ++p) {
    const uint8_t b = *p;
    if (b < 32) {
      if (b < 8) {
        takeCodes();
        inks = MakeRowInk(ink);
      } else {
        pen += kAdvance;  // bytes 8 to 31 are blanks
      }
      continue;
    }
    const uint32_t w = GlyphWord(rows + (b - 32u) * kGlyphBytes) & cut;
    if (w) BlendGlyphRow<kAdvance>(row + pen, w, inks);
    pen += kAdvance;
  }
  paintEdge(t.text + t.tailBegin);
}

// Glyph row k of t: the visible characters, then the tail's ink on column
// 2399. Kept apart from the row operation, so that a row with no ink costs
// only the test.
PELMORA_NOINLINE
void PaintTextRow(const TextData& t, uint8_t* row, unsigned k) {
  const bool underline = (t.flags & kTextUnderline) && t.glyphRowOffset == kUnderlineRowOffset;
  // A font that holds this glyph row of all 224 glyphs is read without a
  // check a character.
  const bool whole = t.font.base && t.font.end >= 223 * kGlyphBytes + t.glyphRowOffset + 4u;
  if (whole && !underline) {
    static constexpr void (*kByFace[4])(const TextData&, uint8_t*) = {
        PaintWholeFontRow<kAdvance[0]>, PaintWholeFontRow<kAdvance[1]>, PaintWholeFontRow<kAdvance[2]>,
        PaintWholeFontRow<kAdvance[3]>};
    kByFace[t.flags & 3](t, row);
  } else {
    PaintRowPlain(t, row, underline);
  }
  if (const int tailInk = TailInk(t, k)) row[kLastColumn] = static_cast<uint8_t>(tailInk - 1);
}

}  // namespace

int FontIndex(uint8_t flags) {
  static constexpr int kFaceFont[4] = {0, 2, 4, 4};  // faces 2 and 3 share one font
  return kFaceFont[flags & 3] + ((flags & kTextBold) ? 1 : 0);
}

void LoadFonts(TextSources& sources, DataFileStore& store) {
  for (int i = 0; i < kFontCount; ++i) {
    ByteStream font{nullptr, 0, 0};
    if (!FindDataFile(store, font, kFontNames[i])) font = ByteStream{nullptr, 0, 0};
    sources.fonts[i] = font;
  }
}

const GlyphRowMasks& FontRowMasks(TextSources& sources, int font) {
  GlyphRowMasks& m = sources.fontRowMasks[font];
  const ByteStream stream = sources.fonts[font];
  if (m.ready && m.base == stream.base && m.end == stream.end) return m;
  m.base = stream.base;
  m.end = stream.end;
  m.ready = true;
  const uint32_t advanceMask = ~0u << (32 - kFontAdvance[font]);
#if PELMORA_SSE2
  // A font that holds rows 0 to 49 of every glyph is tested four rows at a
  // time, in the bytes' own order.
  if (stream.base && stream.end >= 223 * kGlyphBytes + kGlyphRowsEnd) {
    const __m128i cuts = _mm_set1_epi32(static_cast<int>(AdvanceCut(kFontAdvance[font])));
    for (uint32_t g = 0; g < 224; ++g) {
      const uint8_t* glyph = stream.base + g * kGlyphBytes;
      uint64_t rows = 0;
      for (uint32_t k = 0; k + 4 <= kDrawnGlyphRows; k += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyph + 4 * k));
        const __m128i blank = _mm_cmpeq_epi32(_mm_and_si128(four, cuts), _mm_setzero_si128());
        rows |= static_cast<uint64_t>(~_mm_movemask_ps(_mm_castsi128_ps(blank)) & 0xF) << k;
      }
      for (uint32_t k = kDrawnGlyphRows & ~3u; k < kDrawnGlyphRows; ++k) {
        if (BigEndianRow(glyph + 4 * k) & advanceMask) rows |= uint64_t{1} << k;
      }
      m.rows[g] = rows;
    }
    return m;
  }
#endif
  for (uint32_t g = 0; g < 224; ++g) {
    uint64_t rows = 0;
    for (uint32_t k = 0; k < kDrawnGlyphRows; ++k) {
      if (GlyphRow(stream, g * kGlyphBytes + 4 * k) & advanceMask) rows |= uint64_t{1} << k;
    }
    m.rows[g] = rows;
  }
  return m;
}

void CreateTextObject(ObjectList& list, int32_t index, TextSources& sources, const DecodeResults& decode,
                      const TextItem& item, const uint8_t* text) {
  DrawObject* slot = ListSlot(list, index);
  if (!slot) return;
  const std::vector<uint8_t>& pool = decode.pool;
  if (!text && decode.hasPool && item.textOffset >= 0) {
    // Only a text that ends inside the pool is drawn, so the row walk never
    // reads past it; an offset at the pool's end is the empty text.
    const size_t offset = static_cast<size_t>(item.textOffset);
    if (offset == pool.size()) {
      text = kEmptyText;
    } else if (offset < pool.size() && std::memchr(pool.data() + offset, 0, pool.size() - offset)) {
      text = pool.data() + offset;
    }
  }
  // Only pool texts (given or taken by offset) can be long enough for their
  // colour-code runs to matter.
  const uint16_t* codeRuns = nullptr;
  const bool inPool = text && !pool.empty() && !std::less<const uint8_t*>()(text, pool.data()) &&
                      std::less<const uint8_t*>()(text, pool.data() + pool.size());
  if (inPool && !sources.cutOnly) {
    codeRuns = PoolCodeRuns(sources, pool);
    if (codeRuns) codeRuns += text - pool.data();
  }
  DrawObject& o = *slot;
  o.startRow = item.y;
  o.text.x = item.x;
  o.text.text = text;
  o.text.flags = item.flags;
  o.text.glyphRowOffset = 0;
  o.text.font = sources.fonts[FontIndex(item.flags)];
  o.text.codeRuns = codeRuns;
  DivideText(sources, o.text, FontIndex(item.flags), inPool ? &pool : nullptr);
  if (o.text.text && o.text.text[o.text.tailBegin]) {
    for (unsigned k = 0; k < kDrawnGlyphRows; ++k) {
      if (TailInk(o.text, k)) o.text.inkRows |= uint64_t{1} << k;
    }
  }
  // A missing (empty) font paints nothing at all, underline included.
  if (o.text.font.end == 0) o.text.inkRows = 0;
  o.rowCallback = TextRowCallback;
  o.state = kWaiting;
}

void TextRowCallback(DrawObject& object, uint8_t* row) {
  TextData& t = object.text;
  const unsigned k = t.glyphRowOffset / 4u;
  const uint64_t rowsLeft = k < kDrawnGlyphRows ? t.inkRows >> k : 0;
  if (rowsLeft & 1) PaintTextRow(t, row, k);
  t.glyphRowOffset = static_cast<uint8_t>(t.glyphRowOffset + 4);
  // Once no later glyph row holds ink the object is done.
  if (rowsLeft <= 1 || t.glyphRowOffset >= kGlyphRowsEnd) object.state = kIdle;
}

LabelLayout LayOutLabel(const LabelItem& slot) {
  LabelLayout l{};
  l.drawn = LabelDrawn(slot);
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
    // Saturated: a slot far right of the page stays there.
    l.text.x = (slot.flags & kLabelKeepX) ? slot.x : static_cast<int16_t>(std::min(slot.x + 100 - 30 * n, 32767));
  }
  // The 138 x 72 frame is centred on the 100 x 50 text area.
  l.framed = LabelFramed(slot);
  l.frameX = std::max(slot.x - 19, 0);
  l.frameY = std::max(slot.y - 11, 0);
  return l;
}

}  // namespace pelmora
