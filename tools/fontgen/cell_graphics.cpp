// SPDX-License-Identifier: Apache-2.0
#include "cell_graphics.h"

namespace pelmora::fontgen {

namespace {

// Up, down, left, right for 0xB3 to 0xDA.
constexpr BoxArms kArms[] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0},  // B3 B4 B5 B6
    {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0},  // B7 B8 B9 BA
    {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},  // BB BC BD BE
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},  // BF C0 C1 C2
    {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // C3 C4 C5 C6
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},  // C7 C8 C9 CA
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2},  // CB CC CD CE
    {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1},  // CF D0 D1 D2
    {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},  // D3 D4 D5 D6
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // D7 D8 D9 DA
};

struct Band {
  int a, b;  // first and last pixel, inclusive
};

// Where the lines run across one axis of the cell: the single line and the
// two lines of a double line, all centred.
struct Bands {
  Band single, first, second;
};

Bands CentredBands(int length, const BoxLines& lines) {
  Bands s;
  s.single.a = (length - lines.stroke) / 2;
  s.single.b = s.single.a + lines.stroke - 1;
  const int total = 2 * lines.stroke + lines.gap;
  s.first.a = (length - total) / 2;
  s.first.b = s.first.a + lines.stroke - 1;
  s.second.a = s.first.b + 1 + lines.gap;
  s.second.b = s.second.a + lines.stroke - 1;
  return s;
}

// How far an arm coming from the low edge (left or top) reaches, for its
// line at "nearLine" (the first of a double pair, or the single line) or its
// other line. across: the bands of the lines that cross its path; beforeArm /
// afterArm: the arms along the crossing axis on the arm's near and far side
// of its line (up/down for a horizontal arm); through: the opposite arm has
// the same single style, so a single line passes right through.
// The rules give the usual joins: a single line meeting a double pair stops
// at its first line, or runs to its far line when the pair turns away; a
// double pair meeting a double pair forms nested corners.
int ReachFromLow(int style, bool firstOfPair, const BoxArms& cross, bool throughSingle,
                 const Bands& across) {
  const int lo = cross.up, hi = cross.down;  // arms of the crossing axis
  const bool crossSingle = lo == 1 || hi == 1;
  if (style == 1) {
    if (lo == 2 && hi == 2) return throughSingle ? across.second.b : across.first.a;
    if (lo == 2 || hi == 2) return across.second.b;
    return across.single.b;
  }
  if (crossSingle) return across.single.b;
  // Double meeting double (or nothing): the first line of the pair stops at
  // the crossing's first line when the crossing arm on its side exists.
  const int sideArm = firstOfPair ? lo : hi;
  return sideArm == 2 ? across.first.a : across.second.b;
}

// The same seen from the high edge (right or bottom), mirrored.
int ReachFromHigh(int style, bool firstOfPair, const BoxArms& cross, bool throughSingle,
                  const Bands& across) {
  const int lo = cross.up, hi = cross.down;
  const bool crossSingle = lo == 1 || hi == 1;
  if (style == 1) {
    if (lo == 2 && hi == 2) return throughSingle ? across.first.a : across.second.b;
    if (lo == 2 || hi == 2) return across.first.a;
    return across.single.a;
  }
  if (crossSingle) return across.single.a;
  const int sideArm = firstOfPair ? lo : hi;
  return sideArm == 2 ? across.second.b : across.first.a;
}

void DrawBox(const BoxArms& arms, int advance, const BoxLines& lines, Glyph& g) {
  const Bands cols = CentredBands(advance, lines);
  const Bands rows = CentredBands(kDrawnRows, lines);
  const int right = advance - 1, bottom = kDrawnRows - 1;
  // Horizontal arms cross the vertical arms (up = low side, down = high side).
  const BoxArms vertical{arms.up, arms.down, 0, 0};
  const BoxArms horizontal{arms.left, arms.right, 0, 0};
  auto horizontalArm = [&](int style, bool fromLeft) {
    const bool through = style == 1 && (fromLeft ? arms.right : arms.left) == 1;
    if (style == 1) {
      const int reach = fromLeft ? ReachFromLow(1, true, vertical, through, cols)
                                 : ReachFromHigh(1, true, vertical, through, cols);
      fromLeft ? g.Fill(0, rows.single.a, reach, rows.single.b) : g.Fill(reach, rows.single.a, right, rows.single.b);
    } else if (style == 2) {
      for (int line = 0; line < 2; ++line) {
        const Band& band = line == 0 ? rows.first : rows.second;
        const int reach = fromLeft ? ReachFromLow(2, line == 0, vertical, false, cols)
                                   : ReachFromHigh(2, line == 0, vertical, false, cols);
        fromLeft ? g.Fill(0, band.a, reach, band.b) : g.Fill(reach, band.a, right, band.b);
      }
    }
  };
  auto verticalArm = [&](int style, bool fromTop) {
    const bool through = style == 1 && (fromTop ? arms.down : arms.up) == 1;
    if (style == 1) {
      const int reach = fromTop ? ReachFromLow(1, true, horizontal, through, rows)
                                : ReachFromHigh(1, true, horizontal, through, rows);
      fromTop ? g.Fill(cols.single.a, 0, cols.single.b, reach) : g.Fill(cols.single.a, reach, cols.single.b, bottom);
    } else if (style == 2) {
      for (int line = 0; line < 2; ++line) {
        const Band& band = line == 0 ? cols.first : cols.second;
        const int reach = fromTop ? ReachFromLow(2, line == 0, horizontal, false, rows)
                                  : ReachFromHigh(2, line == 0, horizontal, false, rows);
        fromTop ? g.Fill(band.a, 0, band.b, reach) : g.Fill(band.a, reach, band.b, bottom);
      }
    }
  };
  horizontalArm(arms.left, true);
  horizontalArm(arms.right, false);
  verticalArm(arms.up, true);
  verticalArm(arms.down, false);
}

// Shades are even dot patterns over the whole cell.
bool ShadeDot(uint8_t byte, int x, int y) {
  const bool light = (y % 2 == 0) ? (x % 4 == 0) : (x % 4 == 2);
  if (byte == 0xB0) return light;
  if (byte == 0xB1) return (x + y) % 2 == 0;
  return !light;  // 0xB2
}

}  // namespace

BoxArms BoxArmsOf(uint8_t byte) {
  if (byte < 0xB3 || byte > 0xDA) return {0, 0, 0, 0};
  return kArms[byte - 0xB3];
}

bool DrawCellGraphic(uint8_t byte, int advance, const BoxLines& lines, Glyph& g) {
  const int right = advance - 1, bottom = kDrawnRows - 1;
  if (byte >= 0xB0 && byte <= 0xB2) {
    for (int y = 0; y <= bottom; ++y)
      for (int x = 0; x <= right; ++x)
        if (ShadeDot(byte, x, y)) g.Set(x, y);
    return true;
  }
  if (byte >= 0xB3 && byte <= 0xDA) {
    DrawBox(BoxArmsOf(byte), advance, lines, g);
    return true;
  }
  const int halfRow = kDrawnRows / 2, halfCol = advance / 2;
  switch (byte) {
    case 0xDB: g.Fill(0, 0, right, bottom); return true;              // full block
    case 0xDC: g.Fill(0, halfRow, right, bottom); return true;        // lower half
    case 0xDD: g.Fill(0, 0, halfCol - 1, bottom); return true;        // left half
    case 0xDE: g.Fill(halfCol, 0, right, bottom); return true;        // right half
    case 0xDF: g.Fill(0, 0, right, halfRow - 1); return true;         // upper half
    default: return false;
  }
}

}  // namespace pelmora::fontgen
