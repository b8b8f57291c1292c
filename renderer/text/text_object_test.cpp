// SPDX-License-Identifier: Apache-2.0
#include "text/text_object.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "datafiles/data_file_store.h"
#include "engine/engine.h"
#include "engine/pixels.h"
#include "support/temp_folder.h"

namespace pelmora {
namespace {

struct PixelRun {
  int from, to, value;
  bool operator==(const PixelRun&) const = default;
};
std::ostream& operator<<(std::ostream& os, const PixelRun& r) {
  return os << "{" << r.from << "-" << r.to << ":" << r.value << "}";
}

// One glyph row (32 pixels, leftmost in the top bit) for byte b, row k.
using GlyphRule = std::function<uint32_t(int b, int k)>;

// The test font: blank space, a diagonal 'Z' whose row k inks the single
// column k mod 30, and every other glyph solid in all 64 rows and all 32
// columns (so rows past 49 and pixels past the advance would show).
uint32_t TestGlyph(int b, int k) {
  if (b == ' ') return 0;
  if (b == 'Z') return 0x80000000u >> (k % 30);
  return 0xFFFFFFFFu;
}

std::vector<uint8_t> MakeFont(const GlyphRule& rule, uint32_t size = kFontBytes) {
  std::vector<uint8_t> font(kFontBytes);
  for (int b = 32; b < 256; ++b) {
    for (int k = 0; k < 64; ++k) {
      const uint32_t bits = rule(b, k);
      uint8_t* p = &font[(b - 32) * kGlyphBytes + k * 4];
      p[0] = bits >> 24, p[1] = bits >> 16, p[2] = bits >> 8, p[3] = bits;
    }
  }
  font.resize(size);
  return font;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.c_str()); }
const uint8_t* Bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

TextItem Item(int x, int y, uint8_t flags, int16_t textOffset = 0) {
  return TextItem{static_cast<int16_t>(x), static_cast<int16_t>(y), flags, textOffset};
}

struct Page {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t{kPageWidth} * kPageHeight);
  std::vector<PixelRun> Row(int y) const {
    std::vector<PixelRun> runs;
    for (int x = 0; x < kPageWidth; ++x) {
      const int v = pixels[size_t(y) * kPageWidth + x];
      if (v == kBackgroundPixel) continue;
      if (!runs.empty() && runs.back().to == x - 1 && runs.back().value == v) {
        runs.back().to = x;
      } else {
        runs.push_back({x, x, v});
      }
    }
    return runs;
  }
  // Rows holding any painted pixel.
  std::vector<int> PaintedRows() const {
    std::vector<int> rows;
    for (int y = 0; y < kPageHeight; ++y) {
      if (!Row(y).empty()) rows.push_back(y);
    }
    return rows;
  }
};

// The row loop and what text objects are made from.
struct TextContext : RowLoop {
  TextSources texts;
  DecodeResults decode;
  DataFolders folders;
  DataFileStore store;
};

// A row loop with a text list (and a label-frame list) of the given sizes
// and every font set to one stream.
struct TextScene {
  std::unique_ptr<TextContext> ctx = std::make_unique<TextContext>();
  explicit TextScene(int textCount, int frameCount = 0) {
    ctx->lists[kTextList] = ObjectList{NewObjectList(textCount), textCount, 0, 0, nullptr};
    ctx->lists[kFrameList] = ObjectList{NewObjectList(frameCount), frameCount, 0, 0, nullptr};
  }
  ~TextScene() {
    for (ObjectList& l : ctx->lists) FreeObjectList(l.items);
  }
  void SetFonts(const std::vector<uint8_t>& font) {
    for (ByteStream& f : ctx->texts.fonts) f = MakeStream(font.empty() ? nullptr : font.data(), font.size());
  }
  DrawObject& Text(int i) { return ctx->lists[kTextList].items[i]; }
  void Create(int32_t i, const TextItem& item, const uint8_t* text) {
    CreateTextObject(ctx->lists[kTextList], i, ctx->texts, ctx->decode, item, text);
  }
  Page Render() {
    for (ObjectList& l : ctx->lists) SortObjectList(l.items, l.count);
    ResetListCursors(*ctx);
    Page page;
    for (int row = 0; row < kPageHeight; ++row) {
      RenderRow(*ctx, static_cast<int16_t>(row));
      std::copy(ctx->scanline, ctx->scanline + kPageWidth, page.pixels.begin() + size_t(row) * kPageWidth);
    }
    return page;
  }
};

std::vector<int> Rows(int from, int to) {
  std::vector<int> rows;
  for (int y = from; y <= to; ++y) rows.push_back(y);
  return rows;
}

TEST(TextRows, FacesColoursAndPenLimits) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // none: no text at all
    uint8_t flags;
    int x;
    std::vector<PixelRun> runs;  // in each of rows 500 to 549; all other rows empty
  } cases[] = {
      {"face 0, a colour code switches the ink and takes no room", "AB\x03" "D", 0x1C, 100,
       {{100, 159, 0}, {160, 189, 1}}},
      {"face 1 advances 25", "A", 0x1D, 100, {{100, 124, 0}}},
      {"face 2 advances 18", "A", 0x1E, 100, {{100, 117, 0}}},
      {"face 3 advances 18", "A", 0x1F, 100, {{100, 117, 0}}},
      {"ink from the flags' colour code", "A", 0x18, 100, {{100, 129, 4}}},
      {"a blank glyph moves the pen", "A A", 0x1C, 100, {{100, 129, 0}, {160, 189, 0}}},
      {"bytes 8 to 31 are blanks", "A\x10" "A", 0x1C, 100, {{100, 129, 0}, {160, 189, 0}}},
      {"pixels past the right edge land on column 2399", "A\x03" "A", 0x1C, 2385,
       {{2385, 2398, 0}, {2399, 2399, 1}}},
      {"a glyph ending on column 2399 leaves the pen there", "A\x03" "A", 0x1C, 2370,
       {{2370, 2398, 0}, {2399, 2399, 1}}},
      {"a text starting right of the page lands on column 2399", "A\x03" "A", 0x1C, 2450, {{2399, 2399, 1}}},
      {"pixels left of column 0 are dropped, the pen moves on", "AB", 0x1C, -40, {{0, 19, 0}}},
      {"an empty text paints nothing", "", 0x1C, 100, {}},
      {"no text paints nothing", std::nullopt, 0x1C, 100, {}},
  };
  const std::vector<uint8_t> font = MakeFont(TestGlyph);
  for (const Case& c : cases) {
    TextScene scene(1);
    scene.SetFonts(font);
    scene.Create(0, Item(c.x, 500, c.flags), c.text ? Bytes(*c.text) : nullptr);
    const Page page = scene.Render();
    EXPECT_EQ(page.PaintedRows(), c.runs.empty() ? std::vector<int>{} : Rows(500, 549)) << c.name;
    EXPECT_EQ(page.Row(500), c.runs) << c.name;
    EXPECT_EQ(page.Row(549), c.runs) << c.name;
    EXPECT_EQ(scene.Text(0).state, kIdle) << c.name;
  }
}

TEST(TextRows, GlyphRowsUnderlineAndShortFonts) {
  const std::vector<uint8_t> full = MakeFont(TestGlyph);
  const uint32_t zStart = ('Z' - 32) * kGlyphBytes;
  // Row k of "Z..." at x = 100: one pixel per character at 100 + 30 i + k mod 30.
  auto diagonal = [](int characters, int k, int value = 0) {
    std::vector<PixelRun> runs;
    for (int i = 0; i < characters; ++i) runs.push_back({100 + 30 * i + k % 30, 100 + 30 * i + k % 30, value});
    return runs;
  };
  struct Case {
    const char* name;
    uint32_t fontSize;
    std::string text;
    uint8_t flags;
    int y;
    std::map<int, std::vector<PixelRun>> rows;  // glyph row -> runs; the other rows are empty
  } cases[] = {
      {"glyph rows 0 to 49, one per page row", kFontBytes, "ZZ", 0x1C, 500, {}},
      {"underline on glyph row 45 under every character", kFontBytes, "ZZ", 0x5C, 500, {{45, {{100, 159, 0}}}}},
      {"underline in the ink current at each character", kFontBytes, "Z\x03Z", 0x5C, 500,
       {{45, {{100, 129, 0}, {130, 159, 1}}}}},
      {"a text at row 3140 is cut at the page end", kFontBytes, "Z", 0x1C, 3140, {}},
      {"a font ending after glyph row 9 of Z paints nothing below", zStart + 40, "Z", 0x1C, 500, {}},
      {"the underline does not come from the font", zStart + 40, "Z", 0x5C, 500, {{45, {{100, 129, 0}}}}},
      {"a glyph wholly past the end paints nothing, earlier glyphs do", zStart, "AZ", 0x1C, 500, {}},
      {"a missing font paints nothing, not even the underline", 0, "ZZ", 0x5C, 500, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> font(full.begin(), full.begin() + c.fontSize);
    TextScene scene(1);
    scene.SetFonts(font);
    scene.Create(0, Item(100, c.y, c.flags), Bytes(c.text));
    const Page page = scene.Render();
    const int characters = static_cast<int>(c.text.size()) - (c.text.find('\x03') != std::string::npos ? 1 : 0);
    for (int y = 0; y < kPageHeight; ++y) {
      const int k = y - c.y;
      std::vector<PixelRun> expected;
      if (c.fontSize > 0 && k >= 0 && k < 50) {
        if (auto it = c.rows.find(k); it != c.rows.end()) {
          expected = it->second;
        } else if (c.text == "AZ") {
          expected = {{100, 129, 0}};
        } else if (zStart + 4u * k + 4 <= c.fontSize) {
          expected = diagonal(characters, k, 0);
          if (c.text == "Z\x03Z") expected[1].value = 1;
        }
      }
      ASSERT_EQ(page.Row(y), expected) << c.name << ", row " << y;
    }
  }
}

TEST(TextFonts, FaceAndBoldChooseTheFont) {
  // Six fonts told apart by the one column each inks.
  std::vector<std::vector<uint8_t>> fonts;
  for (int i = 0; i < kFontCount; ++i) {
    fonts.push_back(MakeFont([i](int b, int) { return b == ' ' ? 0u : 0x80000000u >> i; }));
  }
  struct Case {
    uint8_t flags;
    int font;
  } cases[] = {{0x1C, 0}, {0x3C, 1}, {0x1D, 2}, {0x3D, 3}, {0x1E, 4}, {0x3E, 5}, {0x1F, 4}, {0x3F, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(FontIndex(c.flags), c.font) << int(c.flags);
    TextScene scene(1);
    for (int i = 0; i < kFontCount; ++i) scene.ctx->texts.fonts[i] = MakeStream(fonts[i].data(), kFontBytes);
    scene.Create(0, Item(100, 500, c.flags), Bytes("A"));
    const Page page = scene.Render();
    EXPECT_EQ(page.Row(520), (std::vector<PixelRun>{{100 + c.font, 100 + c.font, 0}})) << int(c.flags);
  }
}

TEST(TextFonts, LoadFontsLooksUpTheSixFontsInOrder) {
  const testing::TempFolder folder("pelmora-fonts");
  const std::filesystem::path& dir = folder.path();
  for (int i = 0; i < kFontCount; ++i) {
    std::ofstream(dir / kFontNames[i], std::ios::binary) << std::string(100 + i, 'x');
  }
  std::filesystem::remove(dir / "gothbld.fnt");

  auto ctx = std::make_unique<TextContext>();
  ctx->folders.graphic = dir.string();
  ctx->store.graphicFolder = &ctx->folders.graphic;
  LoadFonts(ctx->texts, ctx->store);

  const BuiltinDataFile* builtin = FindBuiltinDataFile("gothbld.fnt");
  std::vector<std::string> order;
  for (const DataFileEntry* e = ctx->store.first; e; e = e->next) order.push_back(e->name);
  std::vector<std::string> expected = {"cournor.fnt", "courbld.fnt", "gothnor.fnt", "compnor.fnt", "compbld.fnt"};
  if (builtin) expected.insert(expected.begin() + 3, "gothbld.fnt");
  EXPECT_EQ(order, expected);
  for (int i = 0; i < kFontCount; ++i) {
    if (i == 3) {
      EXPECT_EQ(ctx->texts.fonts[i].end, builtin ? builtin->size : 0u);
      EXPECT_EQ(ctx->texts.fonts[i].base, builtin ? builtin->data : nullptr);
    } else {
      EXPECT_EQ(ctx->texts.fonts[i].end, 100u + i) << kFontNames[i];
      EXPECT_EQ(ctx->texts.fonts[i].position, 0u);
    }
  }
  ReleaseDataFiles(ctx->store);
}

TEST(TextObjects, CreateTakesTheGivenTextOrThePoolText) {
  struct Case {
    const char* name;
    bool hasPool;
    std::vector<uint8_t> pool;
    int16_t offset;
    int expectedOffset;  // into the pool; -1 none, -2 an empty text
  } cases[] = {
      {"pool text at offset 0", true, {'A', 'B', 0, 'D', 0}, 0, 0},
      {"pool text at offset 3", true, {'A', 'B', 0, 'D', 0}, 3, 3},
      {"offset at the pool's end: empty text", true, {'A', 'B', 0, 'D', 0}, 5, -2},
      {"offset past the pool: none", true, {'A', 'B', 0, 'D', 0}, 6, -1},
      {"negative offset: none", true, {'A', 'B', 0, 'D', 0}, -1, -1},
      {"a pool text without its NUL: none", true, {'A', 'B', 'C'}, 1, -1},
      {"no pool: none", false, {}, 0, -1},
  };
  const std::vector<uint8_t> font = MakeFont(TestGlyph);
  for (const Case& c : cases) {
    TextScene scene(1);
    scene.SetFonts(font);
    scene.ctx->decode.hasPool = c.hasPool;
    scene.ctx->decode.pool = c.pool;
    scene.Create(0, Item(120, 700, 0x3D, c.offset), nullptr);
    const DrawObject& o = scene.Text(0);
    if (c.expectedOffset >= 0) {
      EXPECT_EQ(o.text.text, scene.ctx->decode.pool.data() + c.expectedOffset) << c.name;
    } else if (c.expectedOffset == -2) {
      ASSERT_NE(o.text.text, nullptr) << c.name;
      EXPECT_EQ(o.text.text[0], 0) << c.name;
    } else {
      EXPECT_EQ(o.text.text, nullptr) << c.name;
    }
    EXPECT_EQ(o.startRow, 700);
    EXPECT_EQ(o.text.x, 120);
    EXPECT_EQ(o.text.flags, 0x3D);
    EXPECT_EQ(o.text.glyphRowOffset, 0);
    EXPECT_EQ(o.text.font.base, scene.ctx->texts.fonts[3].base);
    EXPECT_EQ(o.state, kWaiting);
    EXPECT_EQ(o.rowCallback, &TextRowCallback);
  }

  // A given text wins over the pool; an index outside the list writes nothing.
  TextScene scene(1);
  scene.ctx->decode.hasPool = true;
  scene.ctx->decode.pool = {'A', 0};
  const uint8_t given[] = {'Q', 0};
  scene.Create(0, Item(0, 0, 0x1C, 0), given);
  EXPECT_EQ(scene.Text(0).text.text, given);
  scene.Create(1, Item(0, 0, 0x1C, 0), given);
  scene.Create(-1, Item(0, 0, 0x1C, 0), given);
  EXPECT_EQ(scene.Text(1).state, kEndMarker);
  EXPECT_EQ(scene.Text(1).rowCallback, nullptr);

  auto bare = std::make_unique<TextContext>();  // no text list: nothing happens
  CreateTextObject(bare->lists[kTextList], 0, bare->texts, bare->decode, Item(0, 0, 0x1C, 0), given);
}

TEST(TextFonts, GlyphRowMasksFollowTheFontAndItsAdvance) {
  const std::vector<uint8_t> full = MakeFont(TestGlyph);
  const uint32_t zStart = ('Z' - 32) * kGlyphBytes;
  const std::vector<uint8_t> cut(full.begin(), full.begin() + zStart + 42);  // Z's rows 0-9 and half of row 10
  constexpr uint64_t kAllRows = (uint64_t{1} << 50) - 1;
  // Z inks column k mod 30 in row k: within the advance only where that is below it.
  auto diagonalRows = [](int advance, int rows) {
    uint64_t m = 0;
    for (int k = 0; k < rows; ++k) m |= (k % 30 < advance) ? uint64_t{1} << k : 0;
    return m;
  };
  struct Case {
    const char* name;
    const std::vector<uint8_t>* font;
    int fontIndex;
    uint64_t space, letterA, letterZ, lastGlyph;
  } cases[] = {
      {"face 0: rows past 49 and pixels past 30 never count", &full, 0, 0, kAllRows, diagonalRows(30, 50), kAllRows},
      {"face 1 bold cuts at 25", &full, 3, 0, kAllRows, diagonalRows(25, 50), kAllRows},
      {"faces 2 and 3 cut at 18", &full, 4, 0, kAllRows, diagonalRows(18, 50), kAllRows},
      // Row 10 of Z keeps its first two bytes: column 10 lies in them.
      {"a short font has no ink past its end", &cut, 1, 0, kAllRows, diagonalRows(30, 11), 0},
  };
  for (const Case& c : cases) {
    TextScene scene(1);
    scene.ctx->texts.fonts[c.fontIndex] = MakeStream(c.font->data(), static_cast<uint32_t>(c.font->size()));
    const GlyphRowMasks& m = FontRowMasks(scene.ctx->texts, c.fontIndex);
    EXPECT_EQ(m.rows[0], c.space) << c.name;
    EXPECT_EQ(m.rows['A' - 32], c.letterA) << c.name;
    EXPECT_EQ(m.rows['Z' - 32], c.letterZ) << c.name;
    EXPECT_EQ(m.rows[255 - 32], c.lastGlyph) << c.name;
  }
  // The masks are made again when the font stream changes, and are empty for a missing font.
  TextScene scene(1);
  scene.ctx->texts.fonts[0] = MakeStream(full.data(), kFontBytes);
  EXPECT_EQ(FontRowMasks(scene.ctx->texts, 0).rows['A' - 32], kAllRows);
  scene.ctx->texts.fonts[0] = MakeStream(nullptr, 0);
  EXPECT_EQ(FontRowMasks(scene.ctx->texts, 0).rows['A' - 32], 0u);
}

// The drawing rule at its plainest, kept as the reference for the row
// operation: every row walks the whole string, the pen moves one column a
// pixel without limit, and a pixel lands on column min(pen, 2399).
void ReferenceRow(uint8_t* row, const uint8_t* text, int x, uint8_t flags, const ByteStream& font, int k) {
  if (!text || font.end == 0) return;
  const int advance = (flags & 3) == 0 ? 30 : (flags & 3) == 1 ? 25 : 18;
  uint8_t ink = kColorTable[(flags >> 2) & 7];
  int64_t pen = x;
  for (const uint8_t* p = text; *p; ++p) {
    if (*p < 8) {
      ink = kColorTable[*p];
      continue;
    }
    for (int i = 0; i < advance; ++i, ++pen) {
      bool ink_here;
      if ((flags & kTextUnderline) && k == 45) {
        ink_here = true;
      } else if (*p < 32) {
        ink_here = false;
      } else {
        const uint32_t at = (*p - 32u) * kGlyphBytes + 4u * k + i / 8;
        ink_here = at < font.end && (font.base[at] >> (7 - i % 8) & 1);
      }
      const int64_t column = std::min<int64_t>(pen, kPageWidth - 1);
      if (ink_here && column >= 0) row[column] = ink;
    }
  }
}

// Random strings of every sort: colour codes alone and in long runs, blanks,
// bytes 8 to 31 and 32 to 255; short, page-wide and very long.
std::vector<uint8_t> RandomText(std::mt19937& rng) {
  static constexpr int kLengths[] = {0, 1, 2, 7, 40, 80, 134, 135, 200, 500, 1500, 4000};
  std::uniform_int_distribution<int> pick(0, 99);
  int length = kLengths[std::uniform_int_distribution<int>(0, std::size(kLengths) - 1)(rng)];
  if (pick(rng) < 2) length = 15000;
  const int codes = pick(rng) < 20 ? 60 : 12;  // percent of colour codes
  std::vector<uint8_t> text;
  while (static_cast<int>(text.size()) < length) {
    const int r = pick(rng);
    if (r < 2) {
      text.insert(text.end(), std::uniform_int_distribution<int>(2, 400)(rng),
                  static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 7)(rng)));
    } else if (r < codes) {
      text.push_back(static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 7)(rng)));
    } else if (r < codes + 8) {
      text.push_back(' ');
    } else if (r < codes + 10) {
      text.push_back(static_cast<uint8_t>(std::uniform_int_distribution<int>(8, 31)(rng)));
    } else {
      text.push_back(static_cast<uint8_t>(std::uniform_int_distribution<int>(32, 255)(rng)));
    }
  }
  text.resize(length);
  text.push_back(0);
  return text;
}

int RandomX(std::mt19937& rng) {
  const int r = std::uniform_int_distribution<int>(0, 99)(rng);
  auto in = [&rng](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); };
  if (r < 40) return in(2399 - 300, 2399);  // runs past the right edge within a few characters
  if (r < 55) return in(2399, 2520);        // starts on or right of the last column
  if (r < 70) return in(-200, 40);
  if (r < 80) return in(-32768, -32600);
  return in(-32768, 32767);
}

// Random bits everywhere in the cell, so that ink past the advance or below
// row 49 would show.
std::vector<uint8_t> NoiseFont(std::mt19937& rng, uint32_t size) {
  std::vector<uint8_t> font(size);
  const int density = std::uniform_int_distribution<int>(1, 3)(rng);
  for (uint8_t& b : font) {
    b = static_cast<uint8_t>(rng());
    for (int d = 1; d < density; ++d) b &= static_cast<uint8_t>(rng());  // sparser glyphs
  }
  return font;
}

TEST(TextRows, SameRowsAsThePlainRule) {
  std::mt19937 rng(20240611);
  std::vector<std::vector<uint8_t>> fontStore;
  struct FontSet {
    const char* name;
    ByteStream fonts[kFontCount];
  };
  std::vector<FontSet> sets;
  {
    FontSet builtin{"built-in fonts", {}};
    for (int i = 0; i < kFontCount; ++i) {
      const BuiltinDataFile* b = FindBuiltinDataFile(kFontNames[i]);
      builtin.fonts[i] = b ? MakeStream(b->data, b->size) : MakeStream(nullptr, 0);
    }
    sets.push_back(builtin);
  }
  const uint32_t sizes[4][kFontCount] = {
      {kFontBytes, kFontBytes, kFontBytes, kFontBytes, kFontBytes, kFontBytes},
      {kFontBytes - 1, 30001, 20002, 4099, 57000, 100},  // short fonts, ends inside glyph rows
      {kFontBytes, 0, kFontBytes, 0, kFontBytes, 0},     // missing bold fonts
      {kFontBytes, kFontBytes, kFontBytes, kFontBytes, kFontBytes, kFontBytes},
  };
  const char* names[4] = {"noise fonts", "short noise fonts", "missing fonts", "more noise fonts"};
  for (int s = 0; s < 4; ++s) {
    FontSet set{names[s], {}};
    for (int i = 0; i < kFontCount; ++i) {
      fontStore.push_back(NoiseFont(rng, sizes[s][i]));
      set.fonts[i] = MakeStream(fontStore.back().data(), sizes[s][i]);
    }
    sets.push_back(set);
  }

  int compared = 0;
  for (const FontSet& set : sets) {
    for (int n = 0; n < 70; ++n) {
      const std::vector<uint8_t> text = RandomText(rng);
      const int x = RandomX(rng);
      const auto flags = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 127)(rng));
      // Half the texts come from the pool, by offset, often starting inside a run of colour codes.
      const bool fromPool = n % 2 == 1;
      TextScene scene(1);
      for (int i = 0; i < kFontCount; ++i) scene.ctx->texts.fonts[i] = set.fonts[i];
      const uint8_t* drawn = text.data();
      if (fromPool) {
        std::vector<uint8_t>& pool = scene.ctx->decode.pool;
        pool.assign(static_cast<size_t>(std::uniform_int_distribution<int>(0, 3)(rng)), 'Q');
        pool.insert(pool.end(), std::uniform_int_distribution<int>(0, 5)(rng), 3);
        const auto offset = static_cast<int16_t>(std::uniform_int_distribution<size_t>(0, pool.size())(rng));
        pool.insert(pool.end(), text.begin(), text.end());
        scene.ctx->decode.hasPool = true;
        scene.Create(0, Item(x, 0, flags, offset), nullptr);
        drawn = pool.data() + offset;
      } else {
        scene.Create(0, Item(x, 0, flags), drawn);
      }
      DrawObject& o = scene.Text(0);
      ASSERT_EQ(o.text.text, drawn);
      const ByteStream font = scene.ctx->texts.fonts[FontIndex(flags)];
      for (int k = 0; k < 50; ++k) {
        uint8_t expected[kPageWidth];
        for (uint8_t& v : expected) v = static_cast<uint8_t>(rng() % 40);  // whatever lies below
        std::copy(expected, expected + kPageWidth, scene.ctx->scanline);
        ReferenceRow(expected, drawn, x, flags, font, k);
        TextRowCallback(o, scene.ctx->scanline);
        const auto diff = std::mismatch(expected, expected + kPageWidth, scene.ctx->scanline);
        ASSERT_EQ(diff.first, expected + kPageWidth)
            << set.name << ", case " << n << ": x " << x << ", flags " << int(flags) << ", " << text.size() - 1
            << " bytes" << (fromPool ? " from the pool" : "") << ", glyph row " << k << ", column "
            << diff.first - expected << ": " << int(*diff.first) << " expected, " << int(*diff.second) << " drawn";
        ++compared;
      }
      EXPECT_EQ(o.state, kIdle);
    }
  }
  EXPECT_EQ(compared, 5 * 70 * 50);
}

// Many texts of one render ending in the same long pool strings, at
// different offsets, positions, faces and underlines, some created after a
// font stream changed: each still draws its rows as the plain rule says.
TEST(TextRows, PoolTextsSharingStringEndsDrawTheirOwnRows) {
  std::mt19937 rng(20261218);
  std::vector<std::vector<uint8_t>> fonts;
  for (int i = 0; i < 2 * kFontCount; ++i) fonts.push_back(NoiseFont(rng, kFontBytes));
  // The second fonts ink few glyphs, so that a tail's last inking characters move.
  for (int i = kFontCount; i < 2 * kFontCount; ++i) {
    for (uint32_t g = 0; g < 224; ++g) {
      if (g % 9 != 0) std::fill_n(fonts[i].begin() + g * kGlyphBytes, kGlyphBytes, 0);
    }
  }
  constexpr int kTexts = 120;
  TextScene scene(kTexts);
  for (int i = 0; i < kFontCount; ++i) scene.ctx->texts.fonts[i] = MakeStream(fonts[i].data(), kFontBytes);
  std::vector<uint8_t>& pool = scene.ctx->decode.pool;
  std::vector<size_t> starts;
  for (int s = 0; s < 3; ++s) {
    starts.push_back(pool.size());
    std::vector<uint8_t> text = RandomText(rng);
    while (text.size() < 600) text = RandomText(rng);
    pool.insert(pool.end(), text.begin(), text.end());
  }
  scene.ctx->decode.hasPool = true;
  int compared = 0;
  for (int n = 0; n < kTexts; ++n) {
    if (n == kTexts / 2) {  // another font for the second half
      for (int i = 0; i < kFontCount; ++i)
        scene.ctx->texts.fonts[i] = MakeStream(fonts[kFontCount + i].data(), kFontBytes);
    }
    const size_t string = std::uniform_int_distribution<size_t>(0, starts.size() - 1)(rng);
    const size_t end = string + 1 < starts.size() ? starts[string + 1] - 1 : pool.size() - 1;
    const auto offset = static_cast<int16_t>(std::uniform_int_distribution<size_t>(starts[string], end)(rng));
    const int x = RandomX(rng);
    const auto flags = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 127)(rng));
    scene.Create(n, Item(x, 0, flags, offset), nullptr);
    DrawObject& o = scene.Text(n);
    const uint8_t* drawn = pool.data() + offset;
    ASSERT_EQ(o.text.text, drawn);
    const ByteStream font = scene.ctx->texts.fonts[FontIndex(flags)];
    for (int k = 0; k < 50; ++k) {
      uint8_t expected[kPageWidth];
      for (uint8_t& v : expected) v = static_cast<uint8_t>(rng() % 40);
      std::copy(expected, expected + kPageWidth, scene.ctx->scanline);
      ReferenceRow(expected, drawn, x, flags, font, k);
      TextRowCallback(o, scene.ctx->scanline);
      const auto diff = std::mismatch(expected, expected + kPageWidth, scene.ctx->scanline);
      ASSERT_EQ(diff.first, expected + kPageWidth)
          << "text " << n << ": offset " << offset << ", x " << x << ", flags " << int(flags) << ", glyph row " << k
          << ", column " << diff.first - expected << ": " << int(*diff.first) << " expected, " << int(*diff.second)
          << " drawn";
      ++compared;
    }
  }
  EXPECT_EQ(compared, kTexts * 50);
}

// Glyphs that ink single glyph rows, so that most rows of a text are blank:
// 'a' row 0, 'b' row 49, 'c' only column 20 of row 17 (past the advance of
// faces 2 and 3), 'd' only rows 50 to 63, which are never drawn, 'e' row 45.
uint32_t FewRowsGlyph(int b, int k) {
  switch (b) {
    case 'a':
      return k == 0 ? 0xFFFFFFFFu : 0;
    case 'b':
      return k == 49 ? 0xFFFFFFFFu : 0;
    case 'c':
      return k == 17 ? 0x80000000u >> 20 : 0;
    case 'd':
      return k >= 50 ? 0xFFFFFFFFu : 0;
    case 'e':
      return k == 45 ? 0xF0F0F0F0u : 0;
    default:
      return 0;
  }
}

// Texts whose ink lies in a few glyph rows: every row still draws as the
// plain rule says, and the object is done after the last row that can ink.
TEST(TextRows, InkInFewGlyphRows) {
  const std::vector<uint8_t> full = MakeFont(FewRowsGlyph);
  const uint32_t bStart = ('b' - 32) * kGlyphBytes;
  struct Case {
    const char* name;
    std::string text;
    uint8_t flags;
    int x;
    uint32_t fontSize;
    int doneAfter;  // the glyph row after which the object is idle
  } cases[] = {
      {"ink in glyph row 0 only", "a", 0x1C, 100, kFontBytes, 0},
      {"ink in glyph row 49 only", "b", 0x1C, 100, kFontBytes, 49},
      {"rows 0 and 49", "ab", 0x1D, 100, kFontBytes, 49},
      {"one pixel in row 17", "c", 0x1C, 100, kFontBytes, 17},
      {"that pixel lies past the advance of face 2", "c", 0x1E, 100, kFontBytes, 0},
      {"ink only in rows past 49", "dd", 0x1C, 100, kFontBytes, 0},
      {"the underline alone, under blanks", "  ", 0x5C, 100, kFontBytes, 45},
      {"the underline under a glyph inking only rows past 49", "d", 0x5F, 100, kFontBytes, 45},
      {"an underlined glyph row 45 keeps the underline", "e", 0x5C, 100, kFontBytes, 45},
      {"an empty underlined text", "", 0x5C, 100, kFontBytes, 0},
      {"bytes 8 to 31 underlined", "\x10\x10", 0x5C, 100, kFontBytes, 45},
      {"colour codes between inked rows", "a\x05" "b\x02" "c", 0x1C, 100, kFontBytes, 49},
      {"only colour codes, underlined", "\x03\x04", 0x5C, 100, kFontBytes, 0},
      {"a glyph left of column 0 leaves no rows", "ba", 0x1C, -40, kFontBytes, 0},
      {"a glyph cut by column 0", "b", 0x1C, -20, kFontBytes, 49},
      {"the last glyph wholly on the page and the first that is not", "ab", 0x1C, 2340, kFontBytes, 49},
      {"glyphs piling up on column 2399", "b\x03" "a", 0x1C, 2380, kFontBytes, 49},
      {"a tail whose only ink is row 0", "a", 0x1C, 2450, kFontBytes, 0},
      {"a tail inking rows 0 and 49 in two inks", "b\x06" "a", 0x1E, 2399, kFontBytes, 49},
      {"a tail under an underline", "c\x03 ", 0x5C, 2450, kFontBytes, 45},
      {"a font ending inside b's row 49", "ab", 0x1C, 100, bStart + 49 * 4 + 2, 49},
      {"a font ending before b's row 49", "ab", 0x1C, 100, bStart + 49 * 4, 0},
      {"a font ending before b, underlined", "be", 0x5C, 100, bStart, 45},
      {"a missing font, underlined", "ab", 0x5C, 100, 0, 0},
  };
  std::mt19937 rng(20261219);
  for (const Case& c : cases) {
    const std::vector<uint8_t> font(full.begin(), full.begin() + c.fontSize);
    TextScene scene(1);
    scene.SetFonts(font);
    scene.Create(0, Item(c.x, 0, c.flags), Bytes(c.text));
    DrawObject& o = scene.Text(0);
    const ByteStream stream = scene.ctx->texts.fonts[FontIndex(c.flags)];
    int doneAfter = -1;
    for (int k = 0; k < 50; ++k) {
      uint8_t expected[kPageWidth];
      for (uint8_t& v : expected) v = static_cast<uint8_t>(rng() % 40);
      std::copy(expected, expected + kPageWidth, scene.ctx->scanline);
      ReferenceRow(expected, Bytes(c.text), c.x, c.flags, stream, k);
      TextRowCallback(o, scene.ctx->scanline);
      const auto diff = std::mismatch(expected, expected + kPageWidth, scene.ctx->scanline);
      ASSERT_EQ(diff.first, expected + kPageWidth) << c.name << ", glyph row " << k << ", column "
                                                   << diff.first - expected << ": " << int(*diff.first)
                                                   << " expected, " << int(*diff.second) << " drawn";
      if (o.state == kIdle && doneAfter < 0) doneAfter = k;
    }
    EXPECT_EQ(doneAfter, c.doneAfter) << c.name;
  }
}

// Through the row loop: texts that are done early leave the list, and the
// texts after them still draw their rows.
TEST(TextRows, TextsDoneEarlyLeaveTheOthersDrawing) {
  const std::vector<uint8_t> font = MakeFont(FewRowsGlyph);
  TextScene scene(4);
  scene.SetFonts(font);
  scene.Create(0, Item(100, 500, 0x1C), Bytes("a"));       // done after its first row
  scene.Create(1, Item(200, 500, 0x1C), Bytes("d"));       // never inks
  scene.Create(2, Item(300, 500, 0x1C), Bytes("b"));       // inks its last row
  scene.Create(3, Item(400, 510, 0x18), Bytes("a\x03" "b"));  // starts later
  const Page page = scene.Render();
  EXPECT_EQ(page.PaintedRows(), (std::vector<int>{500, 510, 549, 559}));
  EXPECT_EQ(page.Row(500), (std::vector<PixelRun>{{100, 129, 0}}));
  EXPECT_EQ(page.Row(510), (std::vector<PixelRun>{{400, 429, 4}}));
  EXPECT_EQ(page.Row(549), (std::vector<PixelRun>{{300, 329, 0}}));
  EXPECT_EQ(page.Row(559), (std::vector<PixelRun>{{430, 459, 1}}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(scene.Text(i).state, kIdle) << i;
}

LabelItem Label(int x, int y, uint8_t flags, const char* text) {
  LabelItem slot{static_cast<int16_t>(x), static_cast<int16_t>(y), flags, {0, 0, 0, 0, 0}};
  for (int i = 0; i < 5 && text[i]; ++i) slot.text[i] = static_cast<uint8_t>(text[i]);
  return slot;
}

// The layout of a label slot and the text object made from it; composition
// places the text and the frame at its running indexes (compose/).
TEST(Labels, PlacementFaceAndFrame) {
  struct Case {
    const char* name;
    LabelItem slot;
    bool drawn;
    int x;
    uint8_t flags;
    std::vector<PixelRun> runs;  // on the text's top row
    bool framed;
    int frameX, frameY;
  } cases[] = {
      {"two characters right-aligned to x + 100 in face 0", Label(500, 1000, 0, "12"), true, 540, 0x1C,
       {{540, 599, 0}}, false, 0, 0},
      {"four characters fill the 100 pixels in face 1", Label(500, 1000, 0, "1234"), true, 500, 0x1D,
       {{500, 599, 0}}, false, 0, 0},
      {"flag 0x02 keeps the text at x", Label(500, 1000, 0x02, "12"), true, 500, 0x1C, {{500, 559, 0}}, false, 0,
       0},
      {"framed: frame 19 left and 11 above", Label(500, 1000, 0x01, "12"), true, 540, 0x1C, {{540, 599, 0}}, true,
       481, 989},
      {"a frame near the corner is raised to 0", Label(10, 5, 0x01, "1"), true, 80, 0x1C, {{80, 109, 0}}, true, 0,
       0},
      {"an empty text still makes its objects", Label(500, 1000, 0x01, ""), true, 600, 0x1C, {}, true, 481, 989},
      {"a colour code counts as a character", Label(500, 1000, 0, "\x03" "12"), true, 510, 0x1C, {{510, 569, 1}},
       false, 0, 0},
      {"x 0 with y not 0 is in use", Label(0, 700, 0, "1"), true, 70, 0x1C, {{70, 99, 0}}, false, 0, 0},
      {"a text without its NUL draws nothing", Label(500, 1000, 0, "12345"), true, 500, 0x1D, {}, false, 0, 0},
      {"an empty slot draws nothing", Label(0, 0, 0x01, "12"), false, 0, 0, {}, false, 0, 0},
      {"a hidden slot draws nothing", Label(500, 1000, 0x05, "12"), false, 0, 0, {}, false, 0, 0},
  };
  const std::vector<uint8_t> font = MakeFont(TestGlyph);
  for (const Case& c : cases) {
    const LabelLayout layout = LayOutLabel(c.slot);
    EXPECT_EQ(layout.drawn, c.drawn) << c.name;
    if (c.drawn) {
      EXPECT_EQ(layout.framed, c.framed) << c.name;
      if (c.framed) {
        EXPECT_EQ(layout.frameX, c.frameX) << c.name;
        EXPECT_EQ(layout.frameY, c.frameY) << c.name;
      }
    }

    if (!c.drawn) continue;
    TextScene scene(1);
    scene.SetFonts(font);
    static constexpr uint8_t kNoText[1] = {0};  // a slot without a NUL draws no text
    scene.Create(0, layout.text, layout.chars ? layout.chars : kNoText);
    const DrawObject& o = scene.Text(0);
    EXPECT_EQ(o.state, kWaiting) << c.name;
    EXPECT_EQ(o.startRow, c.slot.y) << c.name;
    EXPECT_EQ(o.text.x, c.x) << c.name;
    EXPECT_EQ(o.text.flags, c.flags) << c.name;
    const Page page = scene.Render();
    EXPECT_EQ(page.Row(c.slot.y), c.runs) << c.name;
  }
}

}  // namespace
}  // namespace pelmora
