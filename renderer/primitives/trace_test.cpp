// SPDX-License-Identifier: Apache-2.0
// Trace objects, sample interpolation, the curve painter and clipping at the
// page edges, for both kinds of trace. Their captions and running indexes
// are composition's (compose/compose_page_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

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

TEST(CreateTraceObject, LimitsSamplesAndSetsUpCursorsAndSkipTable) {
  struct Case {
    int16_t x, first, count;
    uint8_t flags, reference;
    int16_t cursor1, cursor2;
    int16_t wantCount, wantRef, wantCursor1, wantCursor2;
  };
  const Case cases[] = {
      {200, 0, 592, 0x00, 0, 10, -1, 592, -1, 230, kNoCursor},
      {200, 0, 1, 0x00, 0, -5, 0, 2, -1, kNoCursor, 200},  // count below 2 becomes 2
      {0, 2952, 100, 0x04, 128, 0, 3, 8, 128, 0, 9},       // count limited to the last samples
      {2390, 8, 20, 0x04, 7, 4, 1, 20, 7, kNoCursor, 2393},  // a cursor wholly right of the page is absent
      {-20, 0, 50, 0x00, 0, 2, -1, 50, -1, -14, kNoCursor},
  };
  for (const Case& c : cases) {
    TraceRig rig;
    rig.Create(MakeTraceItem(c.x, 500, c.first, c.count, c.flags, c.reference, c.cursor1, c.cursor2));
    const TraceData& t = rig.trace().trace;
    SCOPED_TRACE(c.x);
    EXPECT_EQ(t.sampleCount, c.wantCount);
    EXPECT_EQ(t.referenceLevel, c.wantRef);
    EXPECT_EQ(t.cursor1Column, c.wantCursor1);
    EXPECT_EQ(t.cursor2Column, c.wantCursor2);
    // The reference level's skip entry moves one level down; no other entry changes.
    for (int k = 0; k < kLevelSkipEntries; ++k) {
      const uint8_t v = kLevelSkipValues[k];
      EXPECT_EQ(t.skipTable[k], (k > 0 && c.wantRef == v) ? v - 1 : v) << k;
    }
  }
}

TEST(CreateTraceObject, FirstSampleWithoutRoomForTwoSamplesMakesNoTrace) {
  for (int16_t first : {-8, 2959, 3000}) {
    TraceRig rig;
    rig.Create(MakeTraceItem(100, 100, first, 10));
    EXPECT_EQ(rig.trace().rowCallback, nullptr) << first;
    EXPECT_EQ(rig.trace().state, kIdle) << first;
  }
}

TEST(InterpolateSamples, ThreeValuesPerPairThenTheLastSample) {
  struct Case {
    std::vector<uint8_t> samples, values;
  };
  const Case cases[] = {
      {{0, 9}, {0, 3, 6, 9}},
      {{9, 0}, {9, 6, 3, 0}},
      {{0, 2}, {0, 0, 0, 2}},
      {{255, 0}, {255, 170, 85, 0}},
      {{10, 0, 255}, {10, 7, 4, 0, 85, 170, 255}},
      {{5, 4, 4}, {5, 5, 5, 4, 4, 4, 4}},  // -1 / 3 truncates to 0
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.samples.size());
    std::vector<uint8_t> out(3 * n - 2 + 1, 0xEE);
    InterpolateSamples(c.samples.data(), n, out.data(), 0, 1000);  // end clamps to 3n - 2
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.values);
    EXPECT_EQ(out.back(), 0xEE);
    // Any part alone, and any single value, agree with the whole.
    for (int begin = 0; begin < 3 * n - 2; ++begin) {
      std::vector<uint8_t> part(3 * n - 2 - begin);
      InterpolateSamples(c.samples.data(), n, part.data(), begin, 3 * n - 2);
      EXPECT_EQ(part, std::vector<uint8_t>(c.values.begin() + begin, c.values.end()));
      EXPECT_EQ(InterpolatedValue(c.samples.data(), n, begin), c.values[begin]);
    }
  }
}

TEST(PaintCrossings, RisingFallingAndFlatRuns) {
  // Seven values of a 3-sample trace at column 100 (offsets 0..8).
  const uint8_t values[7] = {10, 20, 20, 15, 5, 5, 21};
  struct Case {
    int level;
    bool flatAbove;
    std::vector<int> painted;  // offsets
  };
  const Case cases[] = {
      {15, false, {1, 2, 3, 4, 5, 6, 7, 8}},  // rising at 1, falling at 4, rising at 6
      {20, false, {1, 2, 3, 4, 5, 6, 7, 8}},  // reaching 20 at 1, flat at 2, leaving at 3, rising at 6
      {10, false, {0, 1, 2, 4, 5, 6, 7, 8}},  // flat at 0 (p = value 0), falling at 4, rising at 6
      {5, false, {5, 6, 7}},                  // flat at 5 only: a fall that ends at the level misses it
      {4, false, {}},
      {4, true, {5, 6, 7}},  // the flat run one level up
      {21, false, {6, 7, 8}},
      {22, false, {}},
  };
  for (const Case& c : cases) {
    TraceRig rig;
    DrawObject o{};
    o.trace.column = 100;
    o.trace.sampleCount = 3;
    o.trace.clipBegin = 0;
    o.trace.clipEnd = 9;
    std::vector<uint8_t> buffer(kPageWidth);
    std::memcpy(&buffer[100], values, 7);
    std::memset(rig.ctx().scanline, 7, kPageWidth);
    PaintCrossings(o, rig.ctx().scanline, buffer.data(), values, c.level, 0, c.flatAbove);
    std::vector<int> painted;
    for (int c0 : ColumnsWith(Row(rig.ctx().scanline, rig.ctx().scanline + kPageWidth), 0)) painted.push_back(c0 - 100);
    EXPECT_EQ(painted, c.painted) << "level " << c.level;
  }
}

// Testing only the blocks a falling level can reach paints every row as
// testing every pair does: random curves of every shape (smooth, noisy, flat
// runs, the extremes 0 and 255), over either page edge, with the after-skip
// rule on some rows and a level that rises once (the blocks start afresh).
TEST(PaintCrossings, ActiveBlocksPaintAsEveryPair) {
  struct Case {
    int x, samples;
  };
  const Case cases[] = {{100, 592}, {-37, 300}, {2, 2}, {1500, 400}, {-700, 950}, {17, 5}, {2398, 3}};
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  for (const Case& c : cases) {
    for (int shape = 0; shape < 4; ++shape) {
      std::vector<uint8_t> samples(c.samples);
      for (int i = 0; i < c.samples; ++i) {
        const int smooth = 128 + static_cast<int>(100 * ((i * 7) % 50 - 25) / 25);
        const int v = shape == 0 ? smooth : shape == 1 ? next() & 255 : shape == 2 ? (i / 9 % 2 ? 255 : 0) : 40 + (i / 30) * 3;
        samples[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
      DrawObject o{};
      TraceData& t = o.trace;
      t.column = static_cast<int16_t>(c.x);
      t.sampleCount = static_cast<int16_t>(c.samples);
      t.clipBegin = static_cast<int16_t>(std::max(0, -c.x));
      t.clipEnd = static_cast<int16_t>(std::max<int>(t.clipBegin, std::min(3 * c.samples, kPageWidth - c.x)));
      std::vector<uint8_t> values(kPageWidth);
      if (t.clipBegin < t.clipEnd) {
        InterpolateSamples(samples.data(), c.samples, &values[c.x + t.clipBegin], t.clipBegin, t.clipEnd);
      }
      CurveBlocks blocks{};
      PrepareCurveBlocks(o, values.data(), blocks);
      std::vector<int> levels;
      for (int level = 255; level >= 0; --level) levels.insert(levels.end(), {level, level});
      levels.insert(levels.begin() + 300, {200, 200, 199});  // rising again
      for (size_t r = 0; r < levels.size(); ++r) {
        const bool flatAbove = r % 5 == 1;
        Row every(kPageWidth, 7), active(kPageWidth, 7);
        PaintCrossings(o, every.data(), values.data(), samples.data(), levels[r], 0, flatAbove);
        PaintCrossings(o, active.data(), values.data(), samples.data(), levels[r], 0, flatAbove, &blocks);
        ASSERT_EQ(active, every) << "x " << c.x << ", shape " << shape << ", row " << r << ", level " << levels[r];
      }
    }
  }
}

// A trace pushed over the left or right page edge shows exactly the on-page
// part of the same trace drawn whole, and writes nothing outside the row.
TEST(TraceClipping, EdgesShowTheOnPagePartOfTheWholeTrace) {
  struct Case {
    const char* name;
    uint8_t flags;
    int16_t x;
  };
  const Case cases[] = {
      {"waveform right edge", 0x04, 2000},  {"waveform left edge", 0x04, -250},
      {"waveform left by one", 0x04, -1},   {"spectral right edge", 0xD4, 1999},
      {"spectral left edge", 0xD4, -301},
  };
  const int16_t kWholeX = 300, kCount = 200;  // 600 columns
  auto render = [](uint8_t flags, int16_t x) {
    TraceRig rig;
    std::vector<uint8_t>& block = rig.Block();
    for (int i = 0; i < kCount; ++i) {
      rig.Sample(i, static_cast<uint8_t>((i * 37) % 256));
      if (i % 7 == 0) rig.Highlight(i);
      block[i] = static_cast<uint8_t>((i * 11) % 234);
      block[kSampleCount + i] = static_cast<uint8_t>((i * 5) % 234);
      for (int b = 0; b < 78; ++b) block[kSpectralColumnsOffset + i * 78 + b] = static_cast<uint8_t>(i * 3 + b);
    }
    return rig.Render({MakeTraceItem(x, 10, 0, kCount, flags, 90, 50, 199)}, 10, 10 + 472);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Row> whole = render(c.flags, kWholeX);
    const std::vector<Row> moved = render(c.flags, c.x);
    const int shift = kWholeX - c.x;
    for (size_t r = 0; r < whole.size(); ++r) {
      for (int col = 0; col < kPageWidth; ++col) {
        const int offset = col - c.x;
        const uint8_t want = (offset >= 0 && offset < 3 * kCount) ? whole[r][col + shift] : 7;
        ASSERT_EQ(moved[r][col], want) << "row " << r << " column " << col;
      }
    }
  }
}

TEST(TraceClipping, WideTracesStopAtThePage) {
  TraceRig rig;
  // All 2960 samples: 8880 columns from column 100.
  const std::vector<Row> rows = rig.Render({MakeTraceItem(100, 0, 0, 2960, 0, 0, 2900)}, 0, 472);
  // Row 0 is a dotted grid line, two dots on and two off up to the page
  // edge, past the 1792 bits of the dot patterns.
  for (int col = 100; col < kPageWidth; ++col) {
    ASSERT_EQ(rows[0][col], (col - 100) % 4 <= 1 ? 1 : 7) << "column " << col;
  }
  // The curve (all samples 0) runs in the two bottom rows up to the page edge.
  EXPECT_TRUE(AllEqual(rows[472], 100, kPageWidth, 0));
  EXPECT_EQ(rig.trace().state, kIdle);
}

// Extreme items write only inside the row and their own buffers.
TEST(TraceClipping, ExtremeItemsStayInsideRowAndBuffers) {
  const TraceItem items[] = {
      MakeTraceItem(-32768, 5, 0, 32767, 0x00, 0, 32767, -32768),
      MakeTraceItem(32767, 5, 0, 32767, 0xF4, 255, 0, 32767),
      MakeTraceItem(2399, 5, 2952, 32767, 0x04, 255, 0, 2),
      MakeTraceItem(-8878, 5, 0, 2960, 0xD0, 0, 2959, 0),  // one column on the page
      MakeTraceItem(-8880, 5, 0, 2960, 0x00, 0, 2959, 0),  // none
      MakeTraceItem(2398, 5, 8, 2, 0xF0, 0, 0, 1),
      MakeTraceItem(-1, 5, 0, 800, 0xD0, 0, -1, 0),
  };
  for (const TraceItem& item : items) {
    for (bool block : {false, true}) {
      SCOPED_TRACE(item.x);
      TraceRig rig(1);
      if (block) {
        std::vector<uint8_t>& b = rig.Block();
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7);
      }
      TraceScene& ctx = rig.ctx();
      for (uint32_t i = kSampleAreaOffset; i < kHeaderSize; ++i) ctx.head.raw[i] = static_cast<uint8_t>(i * 13);
      const std::vector<uint8_t> head(ctx.head.raw, ctx.head.raw + kHeaderSize);
      rig.Render({item}, 5, 5 + 480);
      EXPECT_EQ(rig.trace().state, kIdle);
      EXPECT_EQ(ctx.outputRow, nullptr);  // the member after the row buffer
      EXPECT_EQ(ctx.rowStride, 0u);
      EXPECT_EQ(std::vector<uint8_t>(ctx.head.raw, ctx.head.raw + kHeaderSize), head);
      const uint8_t* other = reinterpret_cast<const uint8_t*>(&ctx.traceBuffers[1]);
      EXPECT_TRUE(std::all_of(other, other + sizeof(TraceBuffers), [](uint8_t v) { return v == 0; }));
    }
  }
}

TEST(TraceClipping, OverlappingTracesKeepTheirOwnCurves) {
  TraceRig rig(2);
  rig.Samples(0, 100, 100);
  rig.Samples(200, 100, 200);
  const std::vector<Row> rows =
      rig.Render({MakeTraceItem(50, 0, 0, 100, 0x08), MakeTraceItem(50, 0, 200, 100, 0x08)}, 0, 472);
  int band100 = 0, band200 = 0;
  for (const Row& row : rows) {
    if (AllEqual(row, 50, 350, 0)) {
      // Level 100 lies lower on the trace than level 200.
      (band200 < 2 ? band200 : band100)++;
    }
  }
  EXPECT_EQ(band200, 2);
  EXPECT_EQ(band100, 2);
}

}  // namespace
}  // namespace pelmora
