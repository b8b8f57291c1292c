// SPDX-License-Identifier: Apache-2.0
// Spectral traces drawn row by row through the scanline engine.
#include <gtest/gtest.h>

#include <set>

#include "primitives/trace_test_rig.h"

namespace pelmora {
namespace {

using testing::AllEqual;
using testing::ColumnsWith;
using testing::MakeTraceItem;
using testing::Row;
using testing::TraceRig;
using testing::TraceScene;

// White outside the panel is 7; inside it, an empty pixel has the ramp base instead, 24 or 8, so
// the two whites can be told apart.
constexpr uint8_t kWhite = 7, kBlack = 0, kBlue = 1, kGreen = 2;
constexpr int kX = 100, kCount = 50, kW = 3 * kCount;  // columns 100..249

// Trace rows (0 = top) of a level: two rows each, level 233 on top.
std::vector<int> RowsOfLevel(int level) { return {467 - 2 * level - 1, 467 - 2 * level}; }

// A row counts only when all 150 panel columns are black. That suits curves of one constant value,
// whose flat run paints the full width; a sloping curve would leave no such row.
std::vector<int> BlackRows(const std::vector<Row>& rows) {
  std::vector<int> out;
  for (size_t t = 0; t < rows.size(); ++t) {
    if (AllEqual(rows[t], kX, kX + kW, kBlack)) out.push_back(static_cast<int>(t));
  }
  return out;
}

// Every sample gets the same values, so each curve is a horizontal line. The default 100 puts it
// in rows 266 and 267.
struct Spectrum {
  uint8_t cells = 0;  // every cell byte
  uint8_t envelopeA = 100, envelopeB = 100, wave = 100;
};

// Fills just the 50 samples the item shows, starting at sample 16 rather than 0, so that a trace
// ignoring its first sample would read the wrong data. The render runs through row 472, five rows
// past the panel's last row, 467.
std::vector<Row> RenderSpectral(TraceRig& rig, uint8_t flags, const Spectrum& s, uint8_t reference = 0) {
  std::vector<uint8_t>& block = rig.Block();
  for (int i = 0; i < kCount; ++i) {
    const int sample = 16 + i;
    block[sample] = s.envelopeA;
    block[kSampleCount + sample] = s.envelopeB;
    // The waveform comes from the sample area behind the head, not from the spectral block like
    // the envelopes and cells.
    rig.Sample(sample, s.wave);
    for (int b = 0; b < 78; ++b) block[kSpectralColumnsOffset + sample * 78 + b] = s.cells;
  }
  return rig.Render({MakeTraceItem(kX, 0, 16, kCount, flags, reference)}, 0, 472);
}

TEST(SpectralTrace, KindAndHeightFollowFlagsAndTheBlock) {
  struct Case {
    uint8_t flags;
    bool block;
    int rows;
  };
  const Case cases[] = {
      {0x40, true, 468}, {0x10, true, 468}, {0xF0, true, 468},
      {0x80, true, 473},   // the waveform overlay alone is a waveform trace
      {0x20, true, 473},   // so is the grey ramp alone
      {0x50, false, 473},  // no block: never spectral
  };
  // The kind of trace is read off its height: rows are rendered until the object goes idle, and
  // the row in which it does so is counted too.
  for (const Case& c : cases) {
    TraceRig rig;
    if (c.block) rig.Block();
    TraceScene& ctx = rig.ctx();
    rig.Create(MakeTraceItem(kX, 0, 16, kCount, c.flags));
    ResetListCursors(ctx);
    // The limit of 600 turns a trace that never goes idle into a wrong count instead of an endless
    // loop.
    int rows = 0;
    while (rig.trace().state != kIdle && rows < 600) RenderRow(ctx, static_cast<int16_t>(rows++));
    EXPECT_EQ(rows, c.rows) << int(c.flags);
  }
}

TEST(SpectralTrace, PanelIsOpaqueAndStaysInItsColumnsAndRows) {
  TraceRig rig;
  const std::vector<Row> rows = RenderSpectral(rig, 0x40, Spectrum{});
  for (size_t t = 0; t < rows.size(); ++t) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(AllEqual(rows[t], 0, kX, kWhite));
    EXPECT_TRUE(AllEqual(rows[t], kX + kW, kPageWidth, kWhite));
    if (t >= 468) {
      EXPECT_TRUE(AllEqual(rows[t], kX, kX + kW, kWhite));
    } else {
      for (int c = kX; c < kX + kW; ++c) {
        // The page white 7 is not accepted here, which is what proves the panel opaque. Blue comes
        // from the frame and ticks, black from the envelopes that flag 0x40 switches on.
        ASSERT_TRUE(rows[t][c] == 24 || rows[t][c] == kBlue || rows[t][c] == kBlack) << c;
      }
    }
  }
  // Offsets 30 to 119 lie between the ticks, which end at offset 22 on the left and begin at 127
  // on the right, and row 100 is far from the envelopes.
  EXPECT_TRUE(AllEqual(rows[100], kX + 30, kX + 120, 24));  // the colour ramp's white
}

TEST(SpectralTrace, FlagsChooseCellsRampAndCurves) {
  struct Case {
    uint8_t flags;
    uint8_t panel;  // a cell of intensity 5, or the white of the ramp
    bool envelopes, waveform;
  };
  const Case cases[] = {
      {0x30, 8 + 5, false, false}, {0x50, 24 + 5, true, false}, {0x40, 24, true, false},
      {0x10, 24 + 5, false, false}, {0xB0, 8 + 5, false, true}, {0xE0, 8, true, true},
  };
  Spectrum s;
  // Both nibbles are 5, so the expected pixel is the same in either half of a cell byte's six
  // rows.
  s.cells = 0x55;
  s.envelopeA = 100;
  s.envelopeB = 50;
  s.wave = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.flags));
    TraceRig rig;
    const std::vector<Row> rows = RenderSpectral(rig, c.flags, s);
    // Row 150 is clear of the curves, whose levels 200, 100 and 50 lie in rows 66-67, 266-267 and
    // 366-367.
    EXPECT_EQ(rows[150][kX + 75], c.panel);
    std::set<int> want;
    auto addLevel = [&want](int level) {
      for (int t : RowsOfLevel(level)) want.insert(t);
    };
    if (c.envelopes) {
      addLevel(100);
      addLevel(50);
    }
    if (c.waveform) addLevel(200);
    const std::vector<int> black = BlackRows(rows);
    EXPECT_EQ(std::set<int>(black.begin(), black.end()), want);
    for (size_t t = 0; t < rows.size(); ++t) {
      // BlackRows misses rows that are only partly black, so the remaining rows are checked for a
      // single stray black pixel.
      if (!want.count(static_cast<int>(t))) {
        EXPECT_TRUE(ColumnsWith(rows[t], kBlack).empty()) << t;
      }
    }
  }
}

// Cell byte 77 - t / 6 of each sample's column, low nibble in the first three
// of its six rows and high nibble in the last three; intensity 0 leaves what
// lies under the cells (the ramp white, or a frame, side or tick dot).
TEST(SpectralTrace, CellsMapOntoRowsAndColumns) {
  // Neither flag set draws curves, so no black line can cover a cell.
  for (uint8_t flags : {0x10, 0x30}) {
    SCOPED_TRACE(int(flags));
    const uint8_t base = (flags & 0x20) ? 8 : 24;
    TraceRig rig;
    std::vector<uint8_t>& block = rig.Block();
    // The byte changes by 29 from one sample to the next and by 87 from one cell byte to the next
    // (mod 256), so reading a neighbouring sample or byte shows up as a wrong intensity.
    auto cellByte = [](int k, int b) { return static_cast<uint8_t>(((k + 3 * b) * 29 + 7) % 256); };
    for (int k = 0; k < kCount; ++k) {
      for (int b = 0; b < 78; ++b) block[kSpectralColumnsOffset + (16 + k) * 78 + b] = cellByte(k, b);
    }
    // Spot checks: a full-intensity cell in the top left and the bottom right.
    block[kSpectralColumnsOffset + (16 + 2) * 78 + 77] = 0x0F;
    // Byte 0 is used up last, its high nibble in rows 465 to 467.
    block[kSpectralColumnsOffset + (16 + 4) * 78 + 0] = 0xF0;
    const std::vector<Row> rows = rig.Render({MakeTraceItem(kX, 0, 16, kCount, flags)}, 0, 467);
    for (int t = 0; t < 468; ++t) {
      // For example, row 100 gives byte 77 - 16 = 61, and 100 % 6 = 4 selects the high nibble.
      const int b = 77 - t / 6;
      const bool high = t % 6 >= 3;
      for (int k = 0; k < kCount; ++k) {
        const uint8_t byte = block[kSpectralColumnsOffset + (16 + k) * 78 + b];
        const int intensity = high ? byte >> 4 : byte & 0x0F;
        for (int c = kX + 3 * k; c < kX + 3 * k + 3; ++c) {
          if (intensity) {
            // This holds on frame and tick rows too, because cells are laid over the frame after
            // it is painted.
            ASSERT_EQ(rows[t][c], base + intensity) << "row " << t << " sample " << k;
          } else {
            ASSERT_TRUE(rows[t][c] == base || rows[t][c] == kBlue) << "row " << t << " sample " << k;
          }
        }
      }
    }
    // Sample 2 covers offsets 6 to 8, where the top line has dots at 7 and 8; the full-intensity
    // cell must hide them.
    EXPECT_TRUE(AllEqual(rows[0], kX + 6, kX + 9, base + 15));
    EXPECT_TRUE(AllEqual(rows[2], kX + 6, kX + 9, base + 15));
    EXPECT_TRUE(AllEqual(rows[465], kX + 12, kX + 15, base + 15));
    EXPECT_TRUE(AllEqual(rows[467], kX + 12, kX + 15, base + 15));
  }
}

TEST(SpectralTrace, CurvesAndReferenceLineOnTheirLevels) {
  struct Case {
    const char* name;
    uint8_t flags, reference;
    Spectrum s;
    std::vector<int> blackRows, greenRows;
  };
  // Curves are painted last, so they cover the frame lines in rows 0 and 467. The reference is
  // scaled by 233 / 255, rounding down: 128 gives 116, hence rows 234 and 235. Envelope values are
  // levels already and are not scaled.
  const Case cases[] = {
      {"envelope at 0", 0x40, 0, {0, 0, 100, 100}, {466, 467, 266, 267}, {}},
      {"envelope at 233", 0x40, 0, {0, 233, 100, 100}, {0, 1, 266, 267}, {}},
      {"both envelopes at one level", 0x40, 0, {0, 10, 10, 100}, {446, 447}, {}},
      {"waveform overlay", 0xC0, 0, {0, 100, 100, 233}, {0, 1, 266, 267}, {}},
      {"reference 255 becomes 233", 0x44, 255, {0, 100, 100, 100}, {266, 267}, {0, 1}},
      {"reference 128 becomes 116", 0x44, 128, {0, 100, 100, 100}, {266, 267}, {234, 235}},
      {"reference covered by cells", 0x14, 0, {0x11, 100, 100, 100}, {}, {}},
      {"reference under cells of intensity 0", 0x14, 0, {0x00, 100, 100, 100}, {}, {466, 467}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRig rig;
    const std::vector<Row> rows = RenderSpectral(rig, c.flags, c.s, c.reference);
    const std::vector<int> black = BlackRows(rows);
    // Compared as sets because the expected rows are listed by curve, not in ascending order.
    EXPECT_EQ(std::set<int>(black.begin(), black.end()), std::set<int>(c.blackRows.begin(), c.blackRows.end()));
    std::vector<int> green;
    for (size_t t = 0; t < rows.size(); ++t) {
      if (AllEqual(rows[t], kX, kX + kW, kGreen)) green.push_back(static_cast<int>(t));
    }
    EXPECT_EQ(green, c.greenRows);
  }
}

TEST(SpectralTrace, FrameSidesAndTicks) {
  // A tick falls where (r + 1) * 10 % 585 is below 10. Row 58 has r = 409, and 4100 % 585 = 5; row
  // 117 has r = 350, and 3510 % 585 = 0.
  const std::set<int> tickRows = {58, 117, 175, 234, 292, 351, 409};
  std::set<int> ticks;
  for (int d = 1; d <= 21; d += 4) ticks.insert({d, d + 1, kW - 1 - d, kW - 2 - d});
  // Cells of intensity 0 (0x50, 0x58) leave the frame visible.
  for (uint8_t flags : {0x40, 0x48, 0x50, 0x58}) {
    SCOPED_TRACE(int(flags));
    // Flag 0x08 removes only the top and bottom lines; the dotted sides and the ticks stay.
    const bool frameLines = !(flags & 0x08);
    TraceRig rig;
    const std::vector<Row> rows = RenderSpectral(rig, flags, Spectrum{});  // envelopes in rows 266, 267
    for (int t = 0; t < 468; ++t) {
      // The black envelope line covers the side dots that row 267 (r = 200) would otherwise show.
      if (t == 266 || t == 267) continue;
      const int r = 467 - t;
      std::set<int> want;
      // Both end rows meet the side-dot condition (467 % 4 = 3, 0 % 4 = 0) but get no side dots of
      // their own, so without frame lines they must hold no blue at all.
      if (t == 0 || t == 467) {
        for (int i = 0; i < kW && frameLines; ++i) {
          if (i % 4 == 0 || i % 4 == 3) want.insert(i);
        }
      } else {
        if (r % 4 == 0 || r % 4 == 3) want.insert({0, kW - 1});
        if (tickRows.count(t)) want.insert(ticks.begin(), ticks.end());
      }
      std::set<int> got;
      for (int c : ColumnsWith(rows[t], kBlue)) got.insert(c - kX);
      ASSERT_EQ(got, want) << "row " << t;
    }
  }
}

}  // namespace
}  // namespace pelmora
