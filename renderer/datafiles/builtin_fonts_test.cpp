// SPDX-License-Identifier: Apache-2.0
// Geometry of the six built-in fonts as the renderer reads them: cells of
// 32 x 64 pixels of which rows 0 to 49 and the first advance columns draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "datafiles/data_file_store.h"

namespace pelmora {
namespace {

struct FontCase {
  const char* name;
  int advance;
  const char* boldName;  // the bold font of the same face
};

const FontCase kFonts[] = {
    {"COURNOR.FNT", 30, "COURBLD.FNT"}, {"COURBLD.FNT", 30, nullptr},
    {"GOTHNOR.FNT", 25, "GOTHBLD.FNT"}, {"GOTHBLD.FNT", 25, nullptr},
    {"COMPNOR.FNT", 18, "COMPBLD.FNT"}, {"COMPBLD.FNT", 18, nullptr},
};

constexpr int kBaseline = 39;
constexpr int kLastRow = 49;

class Font {
 public:
  explicit Font(const char* name) : file_(FindBuiltinDataFile(name)) {}
  bool ok() const { return file_ && file_->size == 57344; }
  bool Ink(int byte, int x, int y) const {
    const uint8_t* row = file_->data + (byte - 32) * 256 + y * 4;
    return (row[x / 8] >> (7 - x % 8)) & 1;
  }
  bool AnyInk(int byte) const {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 32; ++x)
        if (Ink(byte, x, y)) return true;
    return false;
  }
  int BottomRow(int byte) const {
    for (int y = 63; y >= 0; --y)
      for (int x = 0; x < 32; ++x)
        if (Ink(byte, x, y)) return y;
    return -1;
  }
  int TopRow(int byte) const {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 32; ++x)
        if (Ink(byte, x, y)) return y;
    return -1;
  }
  int InkCount(int byte, int advance) const {
    int n = 0;
    for (int y = 0; y <= kLastRow; ++y)
      for (int x = 0; x < advance; ++x) n += Ink(byte, x, y);
    return n;
  }

 private:
  const BuiltinDataFile* file_;
};

TEST(BuiltinFontsTest, EachIsFoundByItsLowerCaseNameWithTheFullSize) {
  for (const FontCase& f : kFonts) {
    std::string lower = f.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const BuiltinDataFile* b = FindBuiltinDataFile(lower.c_str());
    ASSERT_NE(b, nullptr) << lower;
    EXPECT_STREQ(b->name, f.name);
    EXPECT_EQ(b->size, 57344u) << f.name;
  }
}

// Ink only where the renderer draws; every character but the blanks has ink.
TEST(BuiltinFontsTest, InkStaysInsideTheDrawnCell) {
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(f.name);
    Font font(f.name);
    ASSERT_TRUE(font.ok());
    for (int byte = 32; byte <= 255; ++byte) {
      const bool blank = byte == 0x20 || byte == 0xFF;
      EXPECT_EQ(font.AnyInk(byte), !blank) << "byte " << byte;
      for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 32; ++x) {
          if (y > kLastRow || x >= f.advance) {
            ASSERT_FALSE(font.Ink(byte, x, y)) << "byte " << byte << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(BuiltinFontsTest, LettersStandOnRow39AndDescendersEndByRow49) {
  const std::string standing = "ABCDEFGHIKLMNOPRSTUVWXYZ0123456789abcdefhiklmnorstuvwxz";
  const std::string descending = "gjpqy";
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(f.name);
    Font font(f.name);
    ASSERT_TRUE(font.ok());
    for (char c : standing) EXPECT_EQ(font.BottomRow(c), kBaseline) << c;
    for (char c : descending) {
      EXPECT_GT(font.BottomRow(c), kBaseline + 3) << c;
      EXPECT_LE(font.BottomRow(c), kLastRow) << c;
    }
    // Capitals fill the room above the line: about 29 rows for the widest
    // face, proportionally less for the narrower ones.
    const int cap = kBaseline - font.TopRow('H') + 1;
    EXPECT_GE(cap, f.advance * 8 / 10) << "cap height " << cap;
    EXPECT_LE(cap, 30) << "cap height " << cap;
    // Accented capitals keep their accents inside the cell.
    EXPECT_LT(font.TopRow(0x8F), font.TopRow('A')) << "ring of A";
  }
}

// Text set at the fixed advance reads like typeset text, not letter-spaced:
// letters of middle width fill most of the cell, and neighbours never touch.
TEST(BuiltinFontsTest, LettersFillTheirAdvance) {
  const std::string middle = "abcdeghknopqsuvxyz";
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(f.name);
    Font font(f.name);
    ASSERT_TRUE(font.ok());
    int total = 0;
    for (char c : middle) {
      int left = f.advance, right = -1;
      for (int y = 0; y <= kLastRow; ++y) {
        for (int x = 0; x < f.advance; ++x) {
          if (font.Ink(c, x, y)) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
        }
      }
      EXPECT_LT(right - left + 1, f.advance) << c << " touches its neighbour";
      total += right - left + 1;
    }
    EXPECT_GE(total * 10, static_cast<int>(middle.size()) * f.advance * 7)
        << "mean ink width " << static_cast<double>(total) / static_cast<double>(middle.size());
  }
}

TEST(BuiltinFontsTest, BoldIsClearlyBolder) {
  for (const FontCase& f : kFonts) {
    if (!f.boldName) continue;
    SCOPED_TRACE(f.name);
    Font normal(f.name), bold(f.boldName);
    ASSERT_TRUE(normal.ok() && bold.ok());
    int normalInk = 0, boldInk = 0;
    for (int byte = 33; byte < 127; ++byte) {
      normalInk += normal.InkCount(byte, f.advance);
      boldInk += bold.InkCount(byte, f.advance);
    }
    EXPECT_GT(boldInk * 10, normalInk * 13);
  }
}

// Arms of 0xB3 to 0xDA (up, down, left, right): 0 none, 1 single, 2 double.
struct Arms {
  int up, down, left, right;
};
constexpr Arms kBoxArms[] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0},
    {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1},
    {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1},
    {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2},
    {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
};

// Which pixels of one cell edge carry ink, as a bit mask.
uint64_t EdgeProfile(const Font& font, int byte, int advance, char edge) {
  uint64_t mask = 0;
  if (edge == 'T' || edge == 'B') {
    const int y = edge == 'T' ? 0 : kLastRow;
    for (int x = 0; x < advance; ++x)
      if (font.Ink(byte, x, y)) mask |= uint64_t{1} << x;
  } else {
    const int x = edge == 'L' ? 0 : advance - 1;
    for (int y = 0; y <= kLastRow; ++y)
      if (font.Ink(byte, x, y)) mask |= uint64_t{1} << y;
  }
  return mask;
}

// Box lines join across cells: every edge that an arm of a given style
// crosses shows the same pixels (so the line below a cell meets the line
// above the next one), and edges without an arm stay blank.
TEST(BuiltinFontsTest, BoxDrawingLinesMeetAtTheCellEdges) {
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(f.name);
    Font font(f.name);
    ASSERT_TRUE(font.ok());
    std::set<uint64_t> vertical[3], horizontal[3];  // by style
    for (int byte = 0xB3; byte <= 0xDA; ++byte) {
      const Arms& a = kBoxArms[byte - 0xB3];
      const struct { char edge; int style; std::set<uint64_t>* profiles; } edges[] = {
          {'T', a.up, vertical}, {'B', a.down, vertical}, {'L', a.left, horizontal}, {'R', a.right, horizontal}};
      for (const auto& e : edges) {
        const uint64_t p = EdgeProfile(font, byte, f.advance, e.edge);
        if (e.style == 0) {
          EXPECT_EQ(p, 0u) << "byte " << byte << " edge " << e.edge;
        } else {
          e.profiles[e.style].insert(p);
        }
      }
    }
    for (int style = 1; style <= 2; ++style) {
      EXPECT_EQ(vertical[style].size(), 1u) << "vertical style " << style;
      EXPECT_EQ(horizontal[style].size(), 1u) << "horizontal style " << style;
      EXPECT_NE(*vertical[style].begin(), 0u);
      EXPECT_NE(*horizontal[style].begin(), 0u);
    }
    EXPECT_NE(*vertical[1].begin(), *vertical[2].begin());

    // The single vertical line fills rows 0 to 49 of its columns; the single
    // horizontal line fills columns 0 to advance - 1 of its rows.
    const uint64_t column = *vertical[1].begin(), row = *horizontal[1].begin();
    for (int y = 0; y <= kLastRow; ++y) {
      for (int x = 0; x < f.advance; ++x) {
        if (column >> x & 1) {
          ASSERT_TRUE(font.Ink(0xB3, x, y)) << x << "," << y;
        }
        if (row >> y & 1) {
          ASSERT_TRUE(font.Ink(0xC4, x, y)) << x << "," << y;
        }
      }
    }
  }
}

TEST(BuiltinFontsTest, BlocksAndShadesFillTheCell) {
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(f.name);
    Font font(f.name);
    ASSERT_TRUE(font.ok());
    const int cell = f.advance * 50;
    EXPECT_EQ(font.InkCount(0xDB, f.advance), cell);
    // The halves split the cell between them without overlap.
    for (auto [a, b] : {std::pair{0xDC, 0xDF}, std::pair{0xDD, 0xDE}}) {
      EXPECT_EQ(font.InkCount(a, f.advance) + font.InkCount(b, f.advance), cell);
      for (int y = 0; y <= kLastRow; ++y)
        for (int x = 0; x < f.advance; ++x) EXPECT_FALSE(font.Ink(a, x, y) && font.Ink(b, x, y));
    }
    EXPECT_TRUE(font.Ink(0xDC, 0, kLastRow) && font.Ink(0xDF, 0, 0));
    EXPECT_TRUE(font.Ink(0xDD, 0, 0) && font.Ink(0xDE, f.advance - 1, kLastRow));
    // Shades grow darker and are even dot patterns over the whole cell:
    // every 2 x 2 window of it holds both ink and paper.
    int previous = 0;
    for (int byte = 0xB0; byte <= 0xB2; ++byte) {
      const int ink = font.InkCount(byte, f.advance);
      EXPECT_GT(ink, previous) << "byte " << byte;
      previous = ink;
      for (int y = 0; y < kLastRow; ++y) {
        for (int x = 0; x + 1 < f.advance; ++x) {
          const int n = font.Ink(byte, x, y) + font.Ink(byte, x + 1, y) + font.Ink(byte, x, y + 1) +
                        font.Ink(byte, x + 1, y + 1);
          ASSERT_TRUE(n > 0 && n < 4) << "byte " << byte << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pelmora
