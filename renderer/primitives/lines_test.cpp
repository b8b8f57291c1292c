// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/pixels.h"
#include "primitives/line_stroke.h"

namespace pelmora {
namespace {

// A run of equal painted pixels in one row, columns inclusive.
struct PixelRun {
  int from, to, value;
  // Lets the vectors and maps of runs be compared as a whole, which both EXPECT_EQ on painted rows
  // and the row-by-row bundle check need.
  bool operator==(const PixelRun&) const = default;
};
using PaintedRows = std::map<int, std::vector<PixelRun>>;

// Stands in the namespace of PixelRun so that GoogleTest finds it by argument-dependent lookup
// when it prints differing runs.
std::ostream& operator<<(std::ostream& os, const PixelRun& r) {
  return os << "{" << r.from << "-" << r.to << ":" << r.value << "}";
}

// The high nibble of style is the thickness and the low one the colour code, so 0x17 is one stroke
// of colour code 7. In markers the high nibble belongs to the first point and the low one to the
// second. The default window, 11,216 to 2388,3138, is the widest that normalising leaves, so an
// expected record written without Clip also asserts that window.
LineRecord Line(int x1, int y1, int x2, int y2, uint8_t style = 0x17, uint8_t markers = 0) {
  return LineRecord{static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                    static_cast<int16_t>(y2), 11, 216, 2388, 3138, style, markers};
}

// Works on a copy and stores the sides as given, without ordering them, so that tests can pass
// exchanged or off-page windows on to the code under test.
LineRecord Clip(LineRecord r, int left, int top, int right, int bottom) {
  r.clipLeft = static_cast<int16_t>(left);
  r.clipTop = static_cast<int16_t>(top);
  r.clipRight = static_cast<int16_t>(right);
  r.clipBottom = static_cast<int16_t>(bottom);
  return r;
}

// One byte a pixel, row after row. The accepted count is taken after any bundling, so it counts
// objects in use, which are single strokes only when nothing was folded.
struct LinePage {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t{kPageWidth} * kPageHeight);
  int accepted = 0;
  int listCount = 0;
  bool allIdle = true;  // every accepted stroke finished within the page
  int at(int x, int y) const { return pixels[size_t(y) * kPageWidth + x]; }
};

// Builds the strokes of the records into a line list sized by the stroke
// counts (or by listCount when given) and runs the whole page.
// With bundle set, the strokes of each record are folded into one object as
// the page composer does.
LinePage RenderLines(std::vector<LineRecord> records, bool normalise = true, int listCount = -1, bool bundle = false) {
  auto ctx = std::make_unique<RowLoop>();
  int count = 0;
  for (LineRecord& r : records) {
    // Must come before the count below: normalising changes the thickness nibble, for example from
    // 4 to 5 on a diagonal, and a list sized from the raw style would then be a slot short.
    if (normalise) NormalizeLineRecord(r);
    count += StrokeCount(r.style);
  }
  // A count below the number of strokes makes the list run full while a record is being built.
  if (listCount >= 0) count = listCount;
  ctx->lists[kLineList] = ObjectList{NewObjectList(count), count, 0, 0, nullptr};
  for (const LineRecord& r : records) {
    // The record's strokes take consecutive slots from here on. Bundling has to follow at once: it
    // treats everything from this slot to the accepted count as one record, and then sets the
    // count back to one past this slot, where the next record starts.
    const int32_t first = ctx->acceptedStrokes;
    BuildLineStrokes(ctx->lists[kLineList], ctx->acceptedStrokes, r);
    if (bundle) BundleLineStrokes(ctx->lists[kLineList], ctx->acceptedStrokes, first);
  }
  LinePage page;
  page.accepted = ctx->acceptedStrokes;
  page.listCount = count;
  DrawObject* list = ctx->lists[kLineList].items;
  // The slot after the last usable one holds the end marker, so a stroke written past a full list
  // shows up here.
  EXPECT_EQ(list[count].state, kEndMarker) << "the end marker was overwritten";
  // Sorting has to wait until every record is built and bundled, because bundling finds the
  // strokes of a record by their neighbouring slots.
  SortObjectList(list, ctx->acceptedStrokes);
  ResetListCursors(*ctx);
  // Rows must run from the top without gaps: a stroke moves its column and error on by one row at
  // each call and cannot jump to a later one. The scanline holds a single row, so it is copied out
  // before the next call.
  for (int row = 0; row < kPageHeight; ++row) {
    RenderRow(*ctx, static_cast<int16_t>(row));
    std::copy(ctx->scanline, ctx->scanline + kPageWidth, page.pixels.begin() + size_t(row) * kPageWidth);
  }
  // Looks at every slot of the list, also those no stroke was accepted into, so a refused stroke
  // that left its slot waiting would clear the flag too. It must read the states before the list
  // is freed.
  for (int i = 0; i < count; ++i) {
    if (list[i].state != kIdle) page.allIdle = false;
  }
  FreeObjectList(list);
  return page;
}

// Background pixels end a run and are dropped, and so does a change of value: black on 100-104
// followed by value 1 on 105 gives two runs. Runs are as long as possible, so two rows have equal
// lists exactly when their pixels are equal. Black is value 0 and counts as painted.
std::vector<PixelRun> RowRuns(const LinePage& page, int y) {
  std::vector<PixelRun> runs;
  for (int x = 0; x < kPageWidth; ++x) {
    const int v = page.at(x, y);
    if (v == kBackgroundPixel) continue;
    if (!runs.empty() && runs.back().to == x - 1 && runs.back().value == v) {
      runs.back().to = x;
    } else {
      runs.push_back({x, x, v});
    }
  }
  return runs;
}

// Blank rows get no entry, so an empty map stands for a page without paint, and a stray pixel on
// an unexpected row breaks the comparison.
PaintedRows Painted(const LinePage& page) {
  PaintedRows rows;
  for (int y = 0; y < kPageHeight; ++y) {
    std::vector<PixelRun> runs = RowRuns(page, y);
    if (!runs.empty()) rows[y] = std::move(runs);
  }
  return rows;
}

// Rows from..to each holding the same runs.
PaintedRows Band(int from, int to, std::vector<PixelRun> runs) {
  // Both ends are included; Band(400, 404, ...) gives five rows.
  PaintedRows rows;
  for (int y = from; y <= to; ++y) rows[y] = runs;
  return rows;
}

// Writes one line a row, such as "500: 100-130=0" for columns 100 to 130 of value 0.
std::string Describe(const PaintedRows& rows) {
  std::string s;
  for (const auto& [y, runs] : rows) {
    s += std::to_string(y) + ":";
    for (const PixelRun& r : runs) s += " " + std::to_string(r.from) + "-" + std::to_string(r.to) + "=" + std::to_string(r.value);
    s += "\n";
  }
  return s;
}

// With 1000 columns the class changes between 414 and 415 rows and again between 2413 and 2414. A
// line without sideways movement counts as left-going, which covers vertical lines and single
// points. SetupStroke and IsLeft tell left from right by comparing with kRightSteep, so a wrong
// class also turns the walk round.
TEST(ClassifyDirection, SixClassesAndTheirBoundaries) {
  struct Case {
    int x1, y1, x2, y2;
    uint8_t expected;
  } cases[] = {
      {0, 0, 10, 0, kRightShallow},     {10, 0, 0, 0, kLeftShallow},
      {0, 0, 0, 10, kLeftSteep},        {5, 5, 5, 5, kLeftSteep},  // a single point
      {0, 0, 10, 10, kRightDiagonal},   {10, 0, 0, 10, kLeftDiagonal},
      {0, 0, 10, 30, kRightSteep},      {30, 0, 0, 10, kLeftShallow},
      {0, 0, 1000, 414, kRightShallow}, {0, 0, 1000, 415, kRightDiagonal},
      {0, 0, 1000, 2413, kRightDiagonal}, {0, 0, 1000, 2414, kRightSteep},
      {1000, 0, 0, 414, kLeftShallow},  {1000, 0, 0, 2414, kLeftSteep},
      {0, 0, 10, 4, kRightShallow},  // 10 x 414 / 1000 truncates to 4
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyDirection(c.x1, c.y1, c.x2, c.y2), c.expected)
        << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
  }
}

// Several cases fix how the rules combine. Window sides 3000 and 2500 both end at 2388, and -40
// and -10 both at 216, leaving a window of one pixel. A point moved from -50 to 0 is still left of
// column 11, so its marker goes. Markers travel with their points, 0x12 becoming 0x21 when the
// points are exchanged. A diagonal of thickness 4 or more gets one stroke above the usual limit of
// 5, so 15 ends as 6 there and as 5 elsewhere.
TEST(NormalizeLineRecord, ClampsOrdersAndLimits) {
  struct Case {
    const char* name;
    LineRecord in, out;
  } cases[] = {
      {"window clamped to its limits", Clip(Line(100, 500, 130, 500), -5, 0, 5000, 4000),
       Line(100, 500, 130, 500)},
      {"swapped window sides exchanged", Clip(Line(400, 700, 450, 700), 500, 900, 300, 600),
       Clip(Line(400, 700, 450, 700), 300, 600, 500, 900)},
      {"both sides beyond one limit stay inside after the exchange",
       Clip(Line(100, 500, 130, 500), 3000, -40, 2500, -10), Clip(Line(100, 500, 130, 500), 2388, 216, 2388, 216)},
      {"end points clamped to the page, markers outside the window cleared",
       Line(-50, 300, 2500, 4000, 0x17, 0x35), Line(0, 300, 2399, 3149, 0x17, 0x00)},
      {"start point outside clears only the start marker", Line(5, 300, 100, 300, 0x17, 0x35),
       Line(5, 300, 100, 300, 0x17, 0x05)},
      {"marker shapes above 9 become 9", Line(100, 500, 130, 500, 0x17, 0xAF), Line(100, 500, 130, 500, 0x17, 0x99)},
      {"points exchanged downwards with their markers", Line(100, 600, 130, 500, 0x17, 0x12),
       Line(130, 500, 100, 600, 0x17, 0x21)},
      {"same row: points exchanged left to right", Line(130, 500, 100, 500, 0x17, 0x12),
       Line(100, 500, 130, 500, 0x17, 0x21)},
      {"thickness 0 becomes 1", Line(100, 500, 130, 500, 0x07), Line(100, 500, 130, 500, 0x17)},
      {"thickness above 5 becomes 5", Line(100, 500, 130, 500, 0x97), Line(100, 500, 130, 500, 0x57)},
      {"colour nibble above 7 becomes 7", Line(100, 500, 130, 500, 0x1C), Line(100, 500, 130, 500, 0x17)},
      {"diagonal of thickness 4 gets a fifth stroke", Line(100, 500, 200, 600, 0x43), Line(100, 500, 200, 600, 0x53)},
      {"diagonal of thickness 15 gets six strokes", Line(200, 500, 100, 600, 0xF3), Line(200, 500, 100, 600, 0x63)},
      {"diagonal of thickness 3 unchanged", Line(100, 500, 200, 600, 0x33), Line(100, 500, 200, 600, 0x33)},
  };
  for (const Case& c : cases) {
    LineRecord r = c.in;
    NormalizeLineRecord(r);
    const LineRecord& e = c.out;
    EXPECT_TRUE(r.x1 == e.x1 && r.y1 == e.y1 && r.x2 == e.x2 && r.y2 == e.y2) << c.name;
    EXPECT_TRUE(r.clipLeft == e.clipLeft && r.clipTop == e.clipTop && r.clipRight == e.clipRight &&
                r.clipBottom == e.clipBottom)
        << c.name << ": window " << r.clipLeft << "," << r.clipTop << "," << r.clipRight << "," << r.clipBottom;
    EXPECT_EQ(r.style, e.style) << c.name;
    EXPECT_EQ(r.markers, e.markers) << c.name;
  }
}

// The shallow stroke from (0,300) to (30,307) has 31 columns on 8 rows: quotient 3, remainder 7,
// error starting at 7. Row 300 has no carry and paints 0-2, raising the error to 14. On row 301
// the error reaches 8 or more, so 8 is taken off and one column added, giving 3-6. Each later row
// carries too, and 3 + 7 x 4 makes the 31 columns.
TEST(LineStrokes, PaintThePixelsOfTheirWalk) {
  struct Case {
    const char* name;
    // With a left side of 12 the shallow stroke is advanced to row 303, where it stands on column
    // 11 and would move to 15. It then paints 15 - 12 = 3 pixels from the side, 12-14, and
    // continues with its ordinary runs.
    std::vector<LineRecord> records;
    // False hands the records over raw, which cases with a left side of 0 need, since normalising
    // would move that side to 11.
    bool normalise;
    // The steep stroke to (12,405) shows a rule of entering: SetupStroke advances while the next
    // column is still at or before the side. Unclipped it stands on column 11 in rows 402 and 403;
    // with the side at 11, row 402 is passed over and painting begins on 403, from where the walk
    // moves to 12.
    PaintedRows expected;
  } cases[] = {
      {"horizontal line", {Line(100, 500, 130, 500)}, true, {{500, {{100, 130, 0}}}}},
      {"horizontal line given right to left", {Line(130, 500, 100, 500)}, true, {{500, {{100, 130, 0}}}}},
      {"vertical line: one pixel a row", {Line(200, 400, 200, 404)}, true, Band(400, 404, {{200, 200, 0}})},
      {"coinciding end points: one pixel", {Line(300, 600, 300, 600)}, true, {{600, {{300, 300, 0}}}}},
      {"colour code 3 is blue", {Line(100, 500, 130, 500, 0x13)}, true, {{500, {{100, 130, 1}}}}},
      {"colour nibble 12 draws black", {Line(100, 500, 130, 500, 0x1C)}, true, {{500, {{100, 130, 0}}}}},
      {"run slices of a shallow stroke",
       {Clip(Line(0, 300, 30, 307), 0, 216, 2388, 3138)},
       false,
       {{300, {{0, 2, 0}}},
        {301, {{3, 6, 0}}},
        {302, {{7, 10, 0}}},
        {303, {{11, 14, 0}}},
        {304, {{15, 18, 0}}},
        {305, {{19, 22, 0}}},
        {306, {{23, 26, 0}}},
        {307, {{27, 30, 0}}}}},
      {"the same stroke entering across the left side",
       {Clip(Line(0, 300, 30, 307), 12, 216, 2388, 3138)},
       false,
       {{303, {{12, 14, 0}}}, {304, {{15, 18, 0}}}, {305, {{19, 22, 0}}}, {306, {{23, 26, 0}}}, {307, {{27, 30, 0}}}}},
      {"steep stroke entering across the left side skips the rows on the side column",
       {Clip(Line(10, 400, 12, 405), 11, 216, 2388, 3138)},
       false,
       {{403, {{11, 11, 0}}}, {404, {{12, 12, 0}}}, {405, {{12, 12, 0}}}}},
      {"the steep stroke unclipped",
       {Clip(Line(10, 400, 12, 405), 0, 216, 2388, 3138)},
       false,
       {{400, {{10, 10, 0}}}, {401, {{10, 10, 0}}}, {402, {{11, 11, 0}}}, {403, {{11, 11, 0}}},
        {404, {{12, 12, 0}}}, {405, {{12, 12, 0}}}}},
      {"clipped at the right side", {Clip(Line(100, 500, 130, 500), 11, 216, 120, 3138)}, true,
       {{500, {{100, 120, 0}}}}},
      {"window with exchanged sides", {Clip(Line(100, 500, 130, 500), 120, 216, 110, 3138)}, true,
       {{500, {{110, 120, 0}}}}},
      {"clipped at the top and bottom", {Clip(Line(200, 400, 200, 404), 11, 401, 2388, 402)}, true,
       Band(401, 402, {{200, 200, 0}})},
      {"thickness 3 shallow: rows y, y+1, y-1 in the grown window",
       {Clip(Line(100, 500, 130, 500, 0x37), 11, 500, 2388, 500)},
       true,
       Band(499, 501, {{100, 130, 0}})},
      {"thickness 5 steep: five columns, window grown by two",
       {Clip(Line(200, 400, 200, 402, 0x57), 200, 216, 200, 3138)},
       true,
       Band(400, 402, {{198, 202, 0}})},
      {"lines of different colours crossing give black",
       {Line(100, 500, 200, 500, 0x11), Line(150, 499, 150, 501, 0x13)},
       true,
       {{499, {{150, 150, 1}}}, {500, {{100, 149, 3}, {150, 150, 0}, {151, 200, 3}}}, {501, {{150, 150, 1}}}}},
      {"lines of the same colour crossing keep it",
       {Line(100, 500, 200, 500, 0x11), Line(150, 499, 150, 501, 0x11)},
       true,
       {{499, {{150, 150, 3}}}, {500, {{100, 200, 3}}}, {501, {{150, 150, 3}}}}},
      {"a line above the window draws nothing", {Line(100, 100, 130, 100)}, true, {}},
  };
  for (const Case& c : cases) {
    const LinePage page = RenderLines(c.records, c.normalise);
    const PaintedRows got = Painted(page);
    EXPECT_EQ(got, c.expected) << c.name << "\ngot:\n" << Describe(got) << "expected:\n" << Describe(c.expected);
    // A stroke or marker that never reaches its last row keeps its object waiting even when the
    // pixels are right.
    EXPECT_TRUE(page.allIdle) << c.name;
  }
}

// Strokes of one pixel or more a row paint, when clipped at any side, exactly
// the pixels of the unclipped stroke that lie inside the window.
TEST(LineStrokes, ClippingKeepsThePixelsInsideTheWindow) {
  // All of these move at least a column a row, because a steeper stroke entering across a side
  // leaves out rows on the side column. They also have thickness 1: from 2 upwards the window is
  // grown, and pixels outside the given one would be painted.
  const LineRecord lines[] = {
      Line(0, 300, 30, 307),       Line(500, 1000, 400, 1050), Line(1000, 800, 1300, 900),
      Line(1300, 800, 1000, 900),  Line(700, 600, 900, 600),   Line(900, 1200, 700, 1400),
      Line(50, 2000, 2350, 2100),
  };
  // Some windows miss some lines altogether, and the page must then stay blank. The last is two
  // columns wide, so a stroke with runs of 22 or 23 pixels enters and leaves it on the same row.
  const ClipWindow windows[] = {
      {12, 216, 2388, 3138}, {420, 1010, 480, 1040}, {1100, 820, 1200, 860}, {0, 850, 1150, 3149},
      {750, 216, 760, 3138}, {0, 1250, 800, 1300},   {1000, 2020, 1001, 2080},
  };
  for (const LineRecord& base : lines) {
    // Rendered raw with the whole page as its window, as normalising would narrow the window and
    // cut the reference as well.
    const LinePage full = RenderLines({Clip(base, 0, 0, kPageWidth - 1, kPageHeight - 1)}, false);
    for (const ClipWindow& w : windows) {
      const LinePage clipped = RenderLines({Clip(base, w.left, w.top, w.right, w.bottom)}, false);
      int differences = 0;
      for (int y = 0; y < kPageHeight; ++y) {
        for (int x = 0; x < kPageWidth; ++x) {
          const bool inside = x >= w.left && x <= w.right && y >= w.top && y <= w.bottom;
          // Outside the window background is expected, so stray pixels count as differences just
          // as missing ones do.
          const int expected = inside ? full.at(x, y) : kBackgroundPixel;
          if (clipped.at(x, y) != expected) ++differences;
        }
      }
      EXPECT_EQ(differences, 0) << "(" << base.x1 << "," << base.y1 << ")-(" << base.x2 << "," << base.y2
                                << ") in " << w.left << "," << w.top << "," << w.right << "," << w.bottom;
    }
  }
}

// Slots are reserved by stroke count, but a stroke uses one only when SetupStroke accepts it. The
// record at row 100 lies above its window, so its 3 slots stay free; the next record starts at the
// first of them, and 5 reserved slots end with 2 in use. In a list of 2, the third to fifth
// strokes find no slot and are dropped.
TEST(LineStrokes, StrokeCountsAndListSlots) {
  struct Case {
    const char* name;
    std::vector<LineRecord> records;
    int listCount;  // -1: sized by the stroke counts
    int expectedListCount;
    int expectedAccepted;
  } cases[] = {
      {"thickness nibble 0: one stroke", {Line(100, 500, 130, 500, 0x07)}, -1, 1, 1},
      {"thickness 6: five strokes", {Line(100, 500, 130, 500, 0x67)}, -1, 5, 5},
      {"thickness 15: five strokes", {Line(100, 500, 130, 500, 0xF7)}, -1, 5, 5},
      {"thickness 15 diagonal: six strokes", {Line(100, 500, 200, 600, 0xF7)}, -1, 6, 6},
      {"thickness 4 diagonal: five strokes", {Line(100, 500, 200, 600, 0x47)}, -1, 5, 5},
      {"thickness 4 steep: four strokes", {Line(100, 500, 100, 600, 0x47)}, -1, 4, 4},
      {"clipped away: slots stay empty", {Line(100, 100, 130, 100, 0x37)}, -1, 3, 0},
      {"a clipped record leaves its slots to the next",
       {Line(100, 100, 130, 100, 0x37), Line(100, 500, 130, 500, 0x27)}, -1, 5, 2},
      {"a list too short is filled and no further", {Line(100, 500, 130, 500, 0x57)}, 2, 2, 2},
      {"an empty list takes nothing", {Line(100, 500, 130, 500, 0x57)}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const LinePage page = RenderLines(c.records, true, c.listCount);
    EXPECT_EQ(page.listCount, c.expectedListCount) << c.name;
    EXPECT_EQ(page.accepted, c.expectedAccepted) << c.name;
  }
}

// One object a record paints the same pixels as one a stroke: thick lines of
// every direction, clipped, with markers, crossing lines of other colours and
// of their own colour, lines whose strokes start above the page.
TEST(LineStrokes, BundledStrokesPaintTheSamePixels) {
  struct Case {
    const char* name;
    std::vector<LineRecord> records;
  } cases[] = {
      {"shallow, every thickness",
       {Line(100, 500, 400, 520, 0x17, 0x12), Line(100, 600, 400, 620, 0x27, 0x34), Line(100, 700, 400, 720, 0x33, 0x56),
        Line(100, 800, 400, 820, 0x45, 0x78), Line(100, 900, 400, 920, 0x51, 0x91), Line(100, 1000, 400, 1000, 0x62)}},
      {"steep and diagonal, both ways",
       {Line(500, 500, 520, 900, 0x54, 0x23), Line(700, 500, 680, 900, 0x46, 0x45),
        Line(900, 500, 1200, 800, 0x52, 0x67), Line(1500, 500, 1200, 800, 0x43, 0x89),
        Line(1600, 900, 1900, 500, 0x55, 0x11)}},
      {"crossing lines of other colours and of the same",
       {Line(100, 1200, 900, 1500, 0x51, 0x22), Line(100, 1500, 900, 1200, 0x52, 0x33),
        Line(500, 1100, 520, 1600, 0x51, 0x44), Line(300, 1350, 800, 1352, 0x37, 0x55)}},
      {"clipped at every side",
       {Clip(Line(50, 2000, 700, 2100, 0x57, 0x66), 200, 2020, 600, 2080),
        Clip(Line(700, 2000, 50, 2100, 0x47, 0x77), 200, 2020, 600, 2080),
        Clip(Line(1000, 1990, 1010, 2300, 0x57, 0x88), 11, 2050, 2388, 2200)}},
      {"at the page edges", {Line(0, 216, 2399, 230, 0x57, 0x99), Line(2399, 3100, 0, 3149, 0x57, 0x19)}},
  };
  for (const Case& c : cases) {
    const LinePage strokes = RenderLines(c.records);
    const LinePage bundled = RenderLines(c.records, true, -1, true);
    // Shows that folding took place. BundleLineStrokes leaves the strokes as they are when it
    // cannot combine them, and the pixel comparison would pass then as well.
    EXPECT_LT(bundled.accepted, strokes.accepted) << c.name;
    EXPECT_TRUE(bundled.allIdle) << c.name;
    // Two blank pages would also be equal.
    EXPECT_FALSE(Painted(strokes).empty()) << c.name;
    EXPECT_TRUE(bundled.pixels == strokes.pixels) << c.name;
  }
  // Raw records whose strokes start above the page keep their strokes apart.
  const std::vector<LineRecord> high = {Clip(Line(100, 3, 300, 40, 0x57, 0x12), 0, 0, 2399, 3149)};
  // The first stroke begins on row 3, so with the marker's half height its object starts on row 3
  // - 11 = -8. BundleLineStrokes refuses a negative start row and must leave both the strokes and
  // the accepted count untouched.
  const LinePage strokes = RenderLines(high, false);
  const LinePage bundled = RenderLines(high, false, -1, true);
  EXPECT_EQ(bundled.accepted, strokes.accepted);
  EXPECT_TRUE(bundled.pixels == strokes.pixels);
}

// The bundle paints strokes side by side as one span, turns the first row
// of a stroke that entered its window into an ordinary one and paints
// markers by blocks of eight pixels; each must give the pixels the strokes
// give one by one, where those shortcuts apply and where they must not.
TEST(LineStrokes, BundlesKeepThePixelsOfTheirStrokesAtTheirLimits) {
  struct Case {
    const char* name;
    // The records sit on both sides of the shortcuts' limits. A marker begins 11 columns left of
    // its point and is painted by blocks when 24 columns fit: at x 2387 it starts at 2376 and ends
    // exactly at the page width of 2400, while at 2388 it is one column too wide and goes bit by
    // bit. At x 11 it starts on column 0.
    std::vector<LineRecord> records;
    bool normalise = true;  // raw records reach the page's own edges
  } cases[] = {
      {"single strokes of every direction with markers",
       {Line(100, 400, 110, 700, 0x11, 0x12), Line(300, 400, 290, 700, 0x12, 0x34), Line(500, 400, 800, 420, 0x13, 0x56),
        Line(900, 400, 600, 420, 0x14, 0x78), Line(1000, 400, 1200, 600, 0x15, 0x99), Line(1500, 400, 1300, 600, 0x16, 0x21)}},
      {"thick steep and diagonal lines entering across the left and right sides",
       {Clip(Line(190, 500, 260, 900, 0x51, 0x33), 200, 216, 2388, 3138),
        Clip(Line(260, 500, 190, 900, 0x52, 0x44), 200, 216, 2388, 3138),
        Clip(Line(1990, 500, 2060, 900, 0x53, 0x55), 11, 216, 2000, 3138),
        Clip(Line(2060, 500, 1990, 900, 0x54, 0x66), 11, 216, 2000, 3138),
        Clip(Line(150, 1000, 450, 1300, 0x45, 0x77), 300, 216, 2388, 3138),
        Clip(Line(450, 1400, 150, 1700, 0x46, 0x88), 11, 216, 300, 3138),
        Clip(Line(600, 1000, 1400, 1100, 0x57, 0x12), 1000, 216, 2388, 3138),
        Clip(Line(1400, 1200, 600, 1300, 0x51, 0x13), 11, 216, 1000, 3138)}},
      {"lines and markers at the page edges and just inside",
       {Clip(Line(1, 400, 3, 800, 0x51, 0x23), 0, 216, 2399, 3149), Clip(Line(2398, 400, 2396, 800, 0x52, 0x45), 0, 216, 2399, 3149),
        Clip(Line(2390, 900, 2399, 905, 0x53, 0x67), 0, 216, 2399, 3149), Clip(Line(8, 1000, 0, 1005, 0x54, 0x89), 0, 216, 2399, 3149),
        Clip(Line(2388, 1100, 2399, 1600, 0x53, 0x12), 0, 216, 2399, 3149)},
       false},
      {"markers whose blocks just fit the page and just do not",
       {Line(2387, 1200, 2388, 1300, 0x55, 0x11), Line(2388, 1400, 2387, 1500, 0x56, 0x22),
        Line(11, 1600, 12, 1700, 0x51, 0x33), Line(12, 1800, 11, 1900, 0x52, 0x44)}},
      {"long runs and markers over lines of other colours and of their own",
       {Line(100, 2000, 2300, 2040, 0x51, 0x22), Line(100, 2040, 2300, 2000, 0x52, 0x22), Line(1200, 1950, 1210, 2100, 0x51, 0x99),
        Line(1190, 1990, 1230, 2050, 0x53, 0x12), Line(90, 2020, 2310, 2020, 0x27, 0x34), Line(110, 2000, 140, 2003, 0x57, 0x56)}},
      {"short lines: strands on different rows, markers overlapping",
       {Line(400, 2600, 420, 2600, 0x51, 0x12), Line(500, 2600, 500, 2603, 0x52, 0x34), Line(600, 2600, 603, 2603, 0x56, 0x56),
        Line(700, 2600, 730, 2610, 0x53, 0x78), Line(800, 2600, 801, 2640, 0x54, 0x91)}},
  };
  for (const Case& c : cases) {
    const LinePage strokes = RenderLines(c.records, c.normalise);
    const LinePage bundled = RenderLines(c.records, c.normalise, -1, true);
    // Stricter than a mere drop in number: a record left unbundled would compare strokes with
    // strokes and test none of the shortcuts.
    EXPECT_EQ(bundled.accepted, static_cast<int>(c.records.size())) << c.name << ": every record one object";
    EXPECT_TRUE(bundled.allIdle) << c.name;
    int differingRows = 0;
    for (int y = 0; y < kPageHeight; ++y) {
      // The increment runs for every differing row, while only the first three are reported by
      // number; the total is checked after the loop.
      if (RowRuns(bundled, y) != RowRuns(strokes, y) && ++differingRows <= 3) {
        ADD_FAILURE() << c.name << ", row " << y;
      }
    }
    EXPECT_EQ(differingRows, 0) << c.name;
  }
}

// Spans through blocks of eight pixels against PutPixel pixel by pixel, on
// rows holding every kind of byte the line list meets: unpainted pixels of
// the other lists, its own painted values and the conflict value.
TEST(PutPixelSpan, MatchesPutPixelOnEveryPixelState) {
  std::vector<uint8_t> states;
  for (int v = 0; v < 40; ++v) states.push_back(static_cast<uint8_t>(v));
  for (int v = 0; v < 32; ++v) states.push_back(static_cast<uint8_t>(kPaintMark | v));
  // A fixed seed gives the same rows on every run, so a failure can be repeated. The
  // multiplication wraps round, which is defined for unsigned values.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  // Starts lie on and beside multiples of eight and close to the right edge, where a block of
  // eight no longer fits. The length loop stops at the page width, so column 2399 is tried with
  // one pixel only.
  const int starts[] = {0, 1, 7, 8, 100, 1203, 2384, 2390, 2392, 2395, 2399};
  for (int value : {0, 3, 5, 7, 15, 16, 31}) {
    for (int from : starts) {
      for (int length = 1; length <= 24 && from + length <= kPageWidth; ++length) {
        for (int trial = 0; trial < 4; ++trial) {
          std::vector<uint8_t> row(kPageWidth);
          for (uint8_t& p : row) p = states[next() % states.size()];
          std::vector<uint8_t> expected = row;
          for (int x = from; x < from + length; ++x) PutPixel(expected.data(), x, static_cast<uint8_t>(value));
          PutPixelSpan(row.data(), from, from + length - 1, static_cast<uint8_t>(value));
          // Compares the whole row, so a block write that spills over either end of the span fails
          // as well. ASSERT ends the test at the first mismatch instead of reporting thousands.
          ASSERT_TRUE(row == expected) << "value " << value << ", columns " << from << ".." << from + length - 1;
        }
      }
    }
  }
  std::vector<uint8_t> row(kPageWidth, kBackgroundPixel);
  // PaintStrandRow passes on clamped bounds without checking that they are still in order, so a
  // span ending before its start must paint nothing.
  PutPixelSpan(row.data(), 500, 499, 3);  // empty
  EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t p) { return p == kBackgroundPixel; }));
}

// Records straight from a hostile file: normalised they stay on the page;
// passed on raw, points far off the page are refused instead of walked.
TEST(LineStrokes, ExtremeRecordsStayInsideThePage) {
  const LineRecord records[] = {
      Clip(Line(-32768, -32768, 32767, 32767, 0xFF, 0xFF), -32768, -32768, 32767, 32767),
      Clip(Line(32767, -32768, -32768, 32767, 0x7F, 0xFF), 32767, 32767, -32768, -32768),
      Clip(Line(-32768, 5, 32767, 5, 0x77, 0x99), -32768, 0, 32767, 3149),
      Clip(Line(2399, 0, 0, 3149, 0x5F, 0x99), 0, -32768, 2399, 32767),
  };
  for (const LineRecord& r : records) {
    for (bool normalise : {true, false}) {
      const LinePage page = RenderLines({r}, normalise);
      EXPECT_LE(page.accepted, page.listCount);
      // Applies to raw records with a point left of -100. That is beyond the 64-pixel margin
      // SetupStroke allows, even after the shift of up to 2 for extra strokes, so every stroke is
      // refused. The last record has both points on the page and is held only to the list size.
      if (!normalise && (r.x1 < -100 || r.x2 < -100)) {
        EXPECT_EQ(page.accepted, 0);
      }
    }
  }
}

TEST(LineStrokes, WithoutAListNothingHappens) {
  auto ctx = std::make_unique<RowLoop>();
  LineRecord r = Line(100, 500, 130, 500, 0x57, 0x11);
  NormalizeLineRecord(r);
  BuildLineStrokes(ctx->lists[kLineList], ctx->acceptedStrokes, r);
  // Called directly because BuildLineStrokes returns before reaching it when there is no list,
  // which would leave its own check for a missing slot untested.
  SetupStroke(ctx->lists[kLineList], ctx->acceptedStrokes, 100, 500, 130, 500, ClipWindow{11, 216, 2388, 3138}, 7);
  EXPECT_EQ(ctx->acceptedStrokes, 0);
}

// A marker covers 23 rows and columns around its point: (100,500) gives rows 489-511 and columns
// 89-111. The end marker of the line down to row 450 fills 439-461, so the object must live on for
// 11 rows after its stroke ends. At x 0 the marker starts at column -11 and only its last 12
// columns, 0-11, are painted. The page-edge cases are raw, since normalising clears markers whose
// points lie outside columns 11-2388.
TEST(EndMarkers, ShapesPositionsAndClipping) {
  // Square (shape 2): rows 0-1 solid, rows 2-20 two pixels at each side.
  const std::vector<PixelRun> squareTop = {{89, 111, 0}};
  // The first two and last two of the 23 columns: 89 + 0, 89 + 1, 89 + 21 and 89 + 22.
  const std::vector<PixelRun> squareSide = {{89, 90, 0}, {110, 111, 0}};
  struct Case {
    const char* name;
    LineRecord record;
    bool normalise;
    std::map<int, std::vector<PixelRun>> rows;  // only these rows are checked
  } cases[] = {
      {"square at the start point, centred on it",
       Line(100, 500, 130, 500, 0x17, 0x20),
       true,
       {{488, {}}, {489, squareTop}, {490, squareTop}, {491, squareSide}, {499, squareSide},
        {500, {{89, 90, 0}, {100, 130, 0}}}, {509, squareSide}, {510, squareTop}, {511, squareTop}, {512, {}}}},
      {"I-beam for a shape nibble above 9, at the end point, in the line's colour",
       Line(100, 500, 130, 500, 0x13, 0x0C),
       true,
       {{489, {{127, 133, 1}}}, {491, {{129, 131, 1}}}, {500, {{100, 131, 1}}}, {511, {{127, 133, 1}}}, {512, {}}}},
      {"end marker below a vertical line starts 11 rows above its end point",
       Line(200, 400, 200, 450, 0x17, 0x02),
       true,
       {{400, {{200, 200, 0}}}, {438, {{200, 200, 0}}}, {439, {{189, 211, 0}}}, {461, {{189, 211, 0}}}, {462, {}}}},
      {"marker at an end point outside the window is not drawn",
       Clip(Line(100, 500, 130, 500, 0x17, 0x22), 11, 216, 120, 3138),
       true,
       {{489, squareTop}, {500, {{89, 90, 0}, {100, 120, 0}}}}},
      {"marker cut off at the left page edge",
       Clip(Line(0, 500, 30, 500, 0x17, 0x20), 0, 216, 2399, 3138),
       false,
       {{489, {{0, 11, 0}}}, {491, {{10, 11, 0}}}, {500, {{0, 30, 0}}}}},
      {"marker cut off at the right page edge",
       Clip(Line(2399, 500, 2399, 520, 0x17, 0x22), 0, 216, 2399, 3138),
       false,
       {{489, {{2388, 2399, 0}}}, {491, {{2388, 2389, 0}}}, {505, {{2388, 2389, 0}, {2399, 2399, 0}}}, {531, {{2388, 2399, 0}}}}},
  };
  for (const Case& c : cases) {
    const LinePage page = RenderLines({c.record}, c.normalise);
    for (const auto& [y, runs] : c.rows) {
      EXPECT_EQ(RowRuns(page, y), runs) << c.name << ", row " << y;
    }
    EXPECT_TRUE(page.allIdle) << c.name;
  }
}

// Exchanging both the points and the marker nibbles describes the same line, so the pages must
// match. Exchanging the nibbles alone must change the page; without that check, markers that were
// ignored would pass too.
TEST(EndMarkers, FollowTheirEndPointsWhenTheLineIsReversed) {
  const LinePage forward = RenderLines({Line(100, 500, 160, 530, 0x37, 0x17)});
  const LinePage reversed = RenderLines({Line(160, 530, 100, 500, 0x37, 0x71)});
  const LinePage swappedMarkers = RenderLines({Line(100, 500, 160, 530, 0x37, 0x71)});
  EXPECT_TRUE(forward.pixels == reversed.pixels);
  EXPECT_FALSE(forward.pixels == swappedMarkers.pixels);
  // Only the first stroke carries markers: thickness does not repeat them.
  const LinePage thin = RenderLines({Line(100, 500, 160, 530, 0x17, 0x17)});
  // Row 489 lies 11 rows above the start point and holds nothing but the start marker. The second
  // stroke of this diagonal is shifted one column left, so a marker repeated on it would alter the
  // row.
  EXPECT_EQ(RowRuns(forward, 489), RowRuns(thin, 489));
}

}  // namespace
}  // namespace pelmora
