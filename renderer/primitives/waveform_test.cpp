// SPDX-License-Identifier: Apache-2.0
// Waveform traces drawn row by row through the scanline engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "primitives/grid_tables.h"
#include "primitives/trace_test_rig.h"

namespace pelmora {
namespace {

using testing::AllEqual;
using testing::ColumnsWith;
using testing::MakeTraceItem;
using testing::Row;
using testing::TraceRig;
using testing::TraceScene;

constexpr uint8_t kWhite = 7, kBlack = 0, kBlue = 1, kRed = 4;

std::vector<int> BlackRows(const std::vector<Row>& rows, int from, int to) {
  std::vector<int> out;
  for (size_t t = 0; t < rows.size(); ++t) {
    if (AllEqual(rows[t], from, to, kBlack)) out.push_back(static_cast<int>(t));
  }
  return out;
}

bool AnyBlack(const Row& row, int from, int to) { return !ColumnsWith(row, kBlack, from, to).empty(); }

TEST(WaveformTrace, CoversItsColumnsAndRowsThenTurnsIdle) {
  TraceRig rig;
  TraceScene& ctx = rig.ctx();
  rig.Create(MakeTraceItem(200, 1000, 0, 592, 0, 0, 10));
  ResetListCursors(ctx);
  int idleAfter = 0;
  for (int r = 999; r <= 1474; ++r) {
    RenderRow(ctx, static_cast<int16_t>(r));
    const Row row(ctx.scanline, ctx.scanline + kPageWidth);
    SCOPED_TRACE(r);
    if (r < 1000 || r > 1472) {
      EXPECT_TRUE(AllEqual(row, 0, kPageWidth, kWhite));
    } else {
      EXPECT_TRUE(AllEqual(row, 0, 200, kWhite));
      EXPECT_TRUE(AllEqual(row, 1976, kPageWidth, kWhite));
      EXPECT_TRUE(AllEqual(row, 230, 233, kBlack));  // the cursor runs through every row
    }
    if (!idleAfter && rig.trace().state == kIdle) idleAfter = r;
  }
  EXPECT_EQ(idleAfter, 1472);
}

TEST(WaveformTrace, EveryReferenceLevelKeepsTheHeightAt473Rows) {
  struct Case {
    int reference;  // -1 none
    int rows;       // rows until the trace is Idle
  };
  const Case cases[] = {
      {-1, 473}, {0, 473}, {2, 473}, {7, 473}, {128, 473}, {200, 473}, {243, 473}, {254, 473}, {255, 473},
      // Level 1 keeps both its rows; the trace's last row then paints nothing
      // (see ReferenceLineTakesBothRowsOfItsLevelAndHidesTheCurve).
      {1, 474},
  };
  for (const Case& c : cases) {
    TraceRig rig;
    TraceScene& ctx = rig.ctx();
    const uint8_t flags = c.reference >= 0 ? 0x04 : 0;
    rig.Create(MakeTraceItem(100, 0, 0, 100, flags, static_cast<uint8_t>(std::max(c.reference, 0))));
    ResetListCursors(ctx);
    int rows = 0;
    while (rig.trace().state != kIdle && rows < 600) RenderRow(ctx, static_cast<int16_t>(rows++));
    EXPECT_EQ(rows, c.rows) << c.reference;
  }
}

// A constant waveform is a band 2 rows high at the rows of its level; at a
// level that takes one row, the row after it is drawn with the after-skip rule.
TEST(WaveformTrace, ConstantLevelsAreTwoRowBands) {
  struct Case {
    uint8_t level;
    int firstRow;  // counted from the trace's top row
  };
  const Case cases[] = {
      {255, 0}, {243, 24}, {128, 236}, {100, 287}, {1, 470}, {0, 471},
  };
  for (const Case& c : cases) {
    TraceRig rig;
    rig.Samples(16, 50, c.level);
    const std::vector<Row> rows = rig.Render({MakeTraceItem(300, 40, 16, 50, 0x08)}, 40, 40 + 472);
    EXPECT_EQ(BlackRows(rows, 300, 450), (std::vector<int>{c.firstRow, c.firstRow + 1})) << int(c.level);
    for (size_t t = 0; t < rows.size(); ++t) {
      if (static_cast<int>(t) != c.firstRow && static_cast<int>(t) != c.firstRow + 1) {
        EXPECT_FALSE(AnyBlack(rows[t], 0, kPageWidth)) << int(c.level) << " row " << t;
      }
    }
  }
}

TEST(WaveformTrace, ReferenceLineTakesBothRowsOfItsLevelAndHidesTheCurve) {
  struct Case {
    uint8_t reference, samples;
    std::vector<int> blackRows;  // full-width black rows, rows 0..473
  };
  const Case cases[] = {
      {128, 128, {236, 237}},  // the curve would lie on the reference line
      {255, 255, {0, 1}},
      {0, 0, {471, 472}},
      // Level 1 keeps both rows, so level 0 has only the bottom row left.
      {1, 0, {470, 471, 472}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.reference));
    TraceRig rig;
    rig.Samples(0, 40, c.samples);
    const std::vector<Row> rows = rig.Render({MakeTraceItem(500, 0, 0, 40, 0x04, c.reference)}, 0, 473);
    EXPECT_EQ(BlackRows(rows, 500, 620), c.blackRows);
    for (size_t t = 0; t < rows.size(); ++t) {
      const bool black = std::find(c.blackRows.begin(), c.blackRows.end(), static_cast<int>(t)) != c.blackRows.end();
      if (black) {
        EXPECT_TRUE(AllEqual(rows[t], 500, 620, kBlack));  // no grid dots either
        EXPECT_TRUE(AllEqual(rows[t], 620, kPageWidth, kWhite));
      } else {
        EXPECT_FALSE(AnyBlack(rows[t], 0, kPageWidth)) << "row " << t;
      }
    }
  }
}

// Trace rows use the grid row types in table order, reference rows included.
TEST(WaveformTrace, GridDotsFollowTheRowTableAndDotPatterns) {
  const std::set<int> dotsA(kDotPatternA, kDotPatternA + 151), dotsB(kDotPatternB, kDotPatternB + 31);
  std::set<int> dotted;
  // The dotted line spans the whole trace; the patterns end within 1792 bits.
  for (int i = 0; i < 1800; ++i) {
    if (i % 4 <= 1) dotted.insert(i);
  }
  TraceRig rig;
  // 600 samples: 1800 columns, wider than the 1792 bits of the patterns.
  const std::vector<Row> rows = rig.Render({MakeTraceItem(0, 5, 0, 600, 0x04, 200)}, 5, 5 + 470);
  int referenceRows = 0;
  for (int t = 0; t <= 470; ++t) {  // the curve (samples 0) is in rows 471 and 472
    if (AllEqual(rows[t], 0, 1800, kBlack)) {
      ++referenceRows;
      continue;
    }
    std::vector<int> blue = ColumnsWith(rows[t], kBlue);
    const std::set<int> got(blue.begin(), blue.end());
    const int type = kGridRowTable[t % 59];
    const std::set<int> want = type == 1 ? dotted : type == 2 ? dotsA : type == 3 ? dotsB : std::set<int>{};
    ASSERT_EQ(got, want) << "row " << t << " type " << type;
    EXPECT_TRUE(AllEqual(rows[t], 1800, kPageWidth, kWhite));
  }
  EXPECT_EQ(referenceRows, 2);
  EXPECT_EQ(kGridRowTable[0], 1);
  EXPECT_EQ(GridRowTypeOfTraceRow(472), 1);  // the bottom row is a dotted line like the top row
}

void PaintTwelve(DrawObject&, uint8_t* row) { std::memset(row, 12, kPageWidth); }

TEST(WaveformTrace, BackgroundIsTransparentAndFlag08DropsTheGrid) {
  for (uint8_t flags : {0x00, 0x08}) {
    TraceRig rig;
    TraceScene& ctx = rig.ctx();
    rig.SetList(kPictureList, 1);
    DrawObject& picture = ctx.lists[kPictureList].items[0];
    picture.startRow = 0;
    picture.state = kWaiting;
    picture.rowCallback = PaintTwelve;
    rig.Samples(0, 100, 100);
    const std::vector<Row> rows = rig.Render({MakeTraceItem(100, 0, 0, 100, flags, 0, 10)}, 0, 472);
    int gridDots = 0;
    for (size_t t = 0; t < rows.size(); ++t) {
      for (int c = 100; c < 400; ++c) {
        const uint8_t p = rows[t][c];
        ASSERT_TRUE(p == 12 || p == kBlack || (flags == 0 && p == kBlue)) << "row " << t << " column " << c;
        gridDots += p == kBlue;
      }
    }
    SCOPED_TRACE(int(flags));
    EXPECT_EQ(gridDots > 0, flags == 0);
    EXPECT_EQ(rows[0][102], 12);  // between the dots of the top grid line
    EXPECT_EQ(rows[0][100], flags == 0 ? kBlue : 12);
  }
}

TEST(WaveformTrace, HighlightsRedInTheTwoTopAndBottomRowsOnly) {
  struct Case {
    const char* name;
    uint8_t level;            // constant samples
    int16_t cursor;           // sample, -1 none
    std::vector<int> marked;  // highlighted samples of the trace
    std::vector<int> redRows;
    std::vector<int> redOffsets;
  };
  const Case cases[] = {
      {"cursor, sample highlighted", 100, 10, {10}, {0, 1, 471, 472}, {30, 31, 32}},
      {"cursor, other sample highlighted", 100, 10, {11}, {}, {}},
      {"curve on the top edge", 255, -1, {3, 4}, {0, 1}, {9, 10, 11, 12, 13, 14}},
      {"curve on the bottom edge", 0, -1, {0}, {471, 472}, {0, 1, 2}},
      {"curve in the middle", 100, -1, {0, 1, 2}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRig rig;
    rig.Samples(8, 20, c.level);
    for (int k : c.marked) rig.Highlight(8 + k);
    const std::vector<Row> rows = rig.Render({MakeTraceItem(400, 0, 8, 20, 0x08, 0, c.cursor)}, 0, 472);
    for (size_t t = 0; t < rows.size(); ++t) {
      const bool redRow = std::find(c.redRows.begin(), c.redRows.end(), static_cast<int>(t)) != c.redRows.end();
      std::vector<int> red;
      for (int col : ColumnsWith(rows[t], kRed)) red.push_back(col - 400);
      EXPECT_EQ(red, redRow ? c.redOffsets : std::vector<int>{}) << "row " << t;
      if (c.cursor >= 0) {
        for (int o = 3 * c.cursor; o < 3 * c.cursor + 3; ++o) {
          EXPECT_TRUE(rows[t][400 + o] == kBlack || rows[t][400 + o] == kRed) << "row " << t;
        }
      }
    }
  }
}

TEST(WaveformTrace, TwoCursorsAndACursorBeyondTheTrace) {
  TraceRig rig;
  // Cursor 2 lies past the trace's 60 columns but on the page: it is drawn there.
  const std::vector<Row> rows = rig.Render({MakeTraceItem(2300, 0, 0, 20, 0x08, 0, 0, 32)}, 0, 472);
  for (size_t t = 0; t < rows.size() - 2; ++t) {  // the bottom rows hold the curve of samples 0
    EXPECT_EQ(ColumnsWith(rows[t], kBlack), (std::vector<int>{2300, 2301, 2302, 2396, 2397, 2398})) << t;
  }
}

}  // namespace
}  // namespace pelmora
