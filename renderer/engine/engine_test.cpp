// SPDX-License-Identifier: Apache-2.0
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "engine/pixels.h"

namespace pelmora {
namespace {

// Test objects keep their column, value and remaining rows in the picture data.
void PaintRows(DrawObject& o, uint8_t* row) {
  row[o.picture.column] = o.picture.slots[0];
  if (--o.picture.rowsLeft <= 0) o.state = kIdle;
}

void MixPixel(DrawObject& o, uint8_t* row) {
  PutPixel(row, o.picture.column, o.picture.slots[0]);
  if (--o.picture.rowsLeft <= 0) o.state = kIdle;
}

// Keeps its row in its start row and ends with start row 0, as line objects do.
void CountRows(DrawObject& o, uint8_t* row) {
  PutPixel(row, o.picture.column, o.picture.slots[0]);
  if (--o.picture.rowsLeft <= 0) {
    o.state = kIdle;
    o.startRow = 0;
  } else {
    o.startRow = static_cast<int16_t>(o.startRow + 1);
  }
}

// Goes back to Waiting or Idle a few rows ahead after each row it paints, as
// no object of a page does: while it waits, the walk of its list stops at it.
void Doze(DrawObject& o, uint8_t* row) {
  row[o.picture.column] = o.picture.slots[0];
  if (--o.picture.rowsLeft <= 0) {
    o.state = kIdle;
    return;
  }
  o.state = o.picture.rowsLeft % 2 ? kWaiting : kIdle;
  o.startRow = static_cast<int16_t>(o.startRow + 1 + o.picture.rowsLeft % 3);
}

struct Engine {
  std::unique_ptr<RowLoop> loop = std::make_unique<RowLoop>();

  Engine() {
    for (ObjectList& l : loop->lists) l = ObjectList{NewObjectList(0), 0, 0, 0, nullptr};
  }
  ~Engine() {
    for (ObjectList& l : loop->lists) FreeObjectList(l.items);
  }

  struct Plan {
    int16_t startRow;
    int16_t column;
    int16_t rows;
    uint8_t colour;
    RowOperation op = PaintRows;
    uint8_t state = kWaiting;
  };

  void SetList(ListKind kind, const std::vector<Plan>& plans) {
    ObjectList& l = loop->lists[kind];
    FreeObjectList(l.items);
    const auto n = static_cast<int32_t>(plans.size());
    l = ObjectList{NewObjectList(n), n, 0, 0, nullptr};
    for (int32_t i = 0; i < n; ++i) {
      DrawObject& o = l.items[i];
      o.startRow = plans[i].startRow;
      o.state = plans[i].state;
      o.rowCallback = plans[i].op;
      o.picture.column = plans[i].column;
      o.picture.rowsLeft = plans[i].rows;
      o.picture.slots[0] = plans[i].colour;
    }
    if (kind == kLineList) loop->acceptedStrokes = n;
  }

  // Runs the whole page and returns the raster. The page goes offset bytes
  // into its memory (an unaligned raster takes the plain row writes);
  // paintOnly leaves the marks to EmitRow, as RenderPage does.
  std::vector<uint8_t> Page(bool eightBit, size_t offset = 0, bool paintOnly = false) {
    const size_t bytes = eightBit ? kColourRasterBytes : kGreyRasterBytes;
    std::vector<uint8_t> memory(bytes + offset, 0xAA);
    uint8_t* const raster = memory.data() + offset;
    loop->eightBit = eightBit;
    loop->rowStride = eightBit ? kColourRowBytes : kGreyRowBytes;
    loop->raster = raster;
    loop->outputRow = raster + (kPageHeight - 1) * loop->rowStride;
    for (ObjectList& l : loop->lists) SortObjectList(l.items, l.count);
    ResetListCursors(*loop);
    for (int row = 0; row < kPageHeight; ++row) {
      if (paintOnly) {
        PaintRow(*loop, static_cast<int16_t>(row));
      } else {
        RenderRow(*loop, static_cast<int16_t>(row));
      }
      EmitRow(*loop);
    }
    return std::vector<uint8_t>(raster, raster + bytes);
  }

  // Pixel (x, page row) of a colour raster.
  static uint8_t At(const std::vector<uint8_t>& raster, int x, int row) {
    return raster[static_cast<size_t>(kPageHeight - 1 - row) * kColourRowBytes + x];
  }
};

TEST(Engine, EmptyListsGiveAWhitePage) {
  struct Case {
    bool eightBit;
    bool listsAbsent;
    uint8_t expected;
  };
  for (const Case& c : {Case{true, false, 7}, Case{false, false, 0}, Case{true, true, 7}, Case{false, true, 0}}) {
    Engine e;
    if (c.listsAbsent) {
      for (ObjectList& l : e.loop->lists) {
        FreeObjectList(l.items);
        l = ObjectList{};
      }
    }
    const std::vector<uint8_t> raster = e.Page(c.eightBit);
    EXPECT_EQ(raster.size(), c.eightBit ? 7560000u : 3780000u);
    EXPECT_EQ(std::count(raster.begin(), raster.end(), c.expected), static_cast<long>(raster.size()))
        << "eightBit " << c.eightBit << " absent " << c.listsAbsent;
  }
}

TEST(Engine, ObjectsPaintFromTheirStartRowForTheirRows) {
  Engine e;
  // Two objects on one row, one that finishes in its first call, one that is
  // Waiting on a row above the page and holds the cursor, one with no row
  // operation, and an Idle element with a row operation (runs one row only).
  e.SetList(kPictureList, {{-5, 100, 3, 0},
                           {5, 10, 3, 0},
                           {5, 20, 3, 1},
                           {8, 30, 1, 2},
                           {9, 40, 5, 3, nullptr},
                           {12, 50, 5, 4, PaintRows, kIdle}});
  const std::vector<uint8_t> page = e.Page(true);
  struct Expect {
    int x;
    int firstRow, lastRow;  // painted rows; firstRow > lastRow: never
    uint8_t value;
  };
  for (const Expect& x : {Expect{100, 1, 0, 0}, Expect{10, 5, 7, 0}, Expect{20, 5, 7, 1}, Expect{30, 8, 8, 2},
                          Expect{40, 1, 0, 0}, Expect{50, 12, 12, 4}}) {
    for (int row = 0; row < 20; ++row) {
      const bool painted = row >= x.firstRow && row <= x.lastRow;
      EXPECT_EQ(Engine::At(page, x.x, row), painted ? x.value : kBackgroundPixel) << "x " << x.x << " row " << row;
    }
  }
  // The Waiting element above the page never moved the cursor.
  EXPECT_EQ(e.loop->lists[kPictureList].cursor, 0);
}

TEST(Engine, ServiceOrderAndLineListWalkEnd) {
  Engine e;
  // The same pixel painted by every list: the later list wins.
  e.SetList(kPictureList, {{3, 7, 1, 1}});
  e.SetList(kFrameList, {{3, 7, 1, 2}, {3, 8, 1, 2}});
  e.SetList(kTraceList, {{3, 8, 1, 3}, {3, 9, 1, 3}});
  e.SetList(kTextList, {{3, 10, 1, 5}});
  // Only the first accepted stroke is walked; the second lies past the walk end.
  e.SetList(kLineList, {{3, 9, 1, 4}, {3, 11, 1, 4}});
  e.loop->acceptedStrokes = 1;
  const std::vector<uint8_t> page = e.Page(true);
  EXPECT_EQ(Engine::At(page, 7, 3), 2);
  EXPECT_EQ(Engine::At(page, 8, 3), 3);
  EXPECT_EQ(Engine::At(page, 9, 3), 4);
  EXPECT_EQ(Engine::At(page, 10, 3), 5);
  EXPECT_EQ(Engine::At(page, 11, 3), kBackgroundPixel);
}

TEST(Engine, RowsLandBottomUpAndThePaintMarkNeverSurvives) {
  for (bool eightBit : {true, false}) {
    Engine e;
    // Row 0 and row 3149 painted black at column 0; mixed pixels on row 40.
    e.SetList(kLineList, {{0, 0, 1, 0, MixPixel}, {40, 5, 1, 3, MixPixel}, {40, 5, 1, 5, MixPixel},
                          {40, 6, 1, 2, MixPixel}, {40, 6, 1, 2, MixPixel}, {3149, 0, 1, 0, MixPixel}});
    const std::vector<uint8_t> page = e.Page(eightBit);
    const size_t stride = eightBit ? kColourRowBytes : kGreyRowBytes;
    const uint8_t black = eightBit ? 0 : 0xF0;  // (black, white) in one grey byte
    EXPECT_EQ(page[3149 * stride], black) << "page row 0 is the last memory row";
    EXPECT_EQ(page[0], black) << "page row 3149 is the first memory row";
    EXPECT_EQ(page[stride], eightBit ? 7 : 0);
    if (eightBit) {
      for (uint8_t byte : page) ASSERT_LE(byte, 39) << "a mark reached the raster";
      EXPECT_EQ(Engine::At(page, 5, 40), 0) << "two colours on one pixel give black";
      EXPECT_EQ(Engine::At(page, 6, 40), 2) << "the same colour twice stays";
      EXPECT_EQ(Engine::At(page, 5, 41), kBackgroundPixel);
    }
    for (uint8_t p : e.loop->scanline) ASSERT_EQ(p & kPaintMark, 0);
  }
}

// Rows written with the marks still in the row buffer, and rows written to
// a raster that is not 16-byte aligned, give the same page as marks cleared
// by RenderRow into an aligned raster.
TEST(Engine, EveryRowWriteGivesTheSamePage) {
  std::mt19937 random(11);
  std::vector<Engine::Plan> lines, pictures;
  for (int i = 0; i < 400; ++i) {
    const auto row = static_cast<int16_t>(random() % kPageHeight);
    const auto column = static_cast<int16_t>(random() % kPageWidth);
    const auto rows = static_cast<int16_t>(1 + random() % 200);
    const auto colour = static_cast<uint8_t>(random() % 40);
    (i % 3 ? lines : pictures).push_back({row, column, rows, colour, i % 3 ? MixPixel : PaintRows});
  }
  for (bool eightBit : {true, false}) {
    std::vector<uint8_t> reference;
    for (const auto& [offset, paintOnly] : {std::pair<size_t, bool>{0, false}, {0, true}, {1, true}, {8, false}}) {
      Engine e;
      e.SetList(kLineList, lines);
      e.SetList(kPictureList, pictures);
      const std::vector<uint8_t> page = e.Page(eightBit, offset, paintOnly);
      if (reference.empty()) {
        reference = page;
        continue;
      }
      EXPECT_TRUE(page == reference) << "depth " << (eightBit ? 8 : 4) << ", offset " << offset
                                     << (paintOnly ? ", marks left to EmitRow" : "");
    }
  }
}

// The page of lists walked with and without the live index.
std::array<std::vector<uint8_t>, 2> PagesBothWays(const std::vector<Engine::Plan> (&plans)[kListKinds]) {
  std::array<std::vector<uint8_t>, 2> pages;
  for (int withIndex = 0; withIndex < 2; ++withIndex) {
    Engine e;
    for (int k = 0; k < kListKinds; ++k) {
      e.SetList(static_cast<ListKind>(k), plans[k]);
      if (withIndex) e.loop->lists[k].live = NewLiveIndex(e.loop->lists[k].count);
    }
    e.loop->acceptedStrokes = std::max(e.loop->lists[kLineList].count - 3, 0);
    pages[withIndex] = e.Page(true);
    for (ObjectList& l : e.loop->lists) FreeLiveIndex(l.live);
  }
  return pages;
}

// Where the cursor passes an element, no later row walks it, whatever the
// element's state and start row then: one that went Idle with a start row
// ahead (pictures), and one never reached that starts Idle ahead (frames).
TEST(Engine, LiveIndexDropsWhatTheCursorPasses) {
  std::vector<Engine::Plan> plans[kListKinds];
  plans[kPictureList] = {{0, 10, 4, 3, Doze}, {2, 11, 10, 5}};
  plans[kFrameList] = {{5, 20, 3, 2, PaintRows, kIdle}};
  const auto pages = PagesBothWays(plans);
  EXPECT_TRUE(pages[0] == pages[1]);
  EXPECT_EQ(Engine::At(pages[0], 11, 2), 5) << "the walk does not stop at the passed element";
  EXPECT_EQ(Engine::At(pages[0], 20, 5), kBackgroundPixel) << "an element the cursor passed never runs";
}

// The live index changes how far a row's walk looks, never which objects
// paint or in which order: random lists render the same with and without it.
TEST(Engine, LiveIndexKeepsThePage) {
  std::mt19937 random(7);
  // Later rounds fill lists mostly with Idle elements, which the cursor passes.
  for (int round = 0; round < 8; ++round) {
    std::vector<Engine::Plan> plans[kListKinds];
    for (auto& list : plans) {
      const int n = 1 + static_cast<int>(random() % 300);
      for (int i = 0; i < n; ++i) {
        Engine::Plan s{static_cast<int16_t>(static_cast<int>(random() % 3300) - 100),
                       static_cast<int16_t>(random() % kPageWidth), static_cast<int16_t>(1 + random() % 400),
                       static_cast<uint8_t>(random() % 40)};
        const unsigned kind = random() % 14;
        if (round >= 4 && random() % 2) s.state = kIdle;
        if (kind == 0) s.op = nullptr;
        if (kind == 1) s.state = kIdle;
        if (kind == 2) s.op = MixPixel;
        if (kind == 3) s.op = CountRows;
        if (kind == 4) s.op = Doze, s.rows = static_cast<int16_t>(1 + s.rows % 40);
        if (kind == 5) s.state = kActive;
        list.push_back(s);
      }
    }
    const auto pages = PagesBothWays(plans);
    ASSERT_TRUE(pages[0] == pages[1]) << "round " << round;
  }
}

TEST(Engine, StableSortKeepsCreationOrderOnEqualRows) {
  DrawObject* list = NewObjectList(5);
  const int16_t rows[5] = {30, 10, 30, -2, 10};
  for (int i = 0; i < 5; ++i) {
    list[i].startRow = rows[i];
    list[i].picture.column = static_cast<int16_t>(i);
  }
  SortObjectList(list, 5);
  const int16_t order[5] = {3, 1, 4, 0, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].picture.column, order[i]);
  EXPECT_EQ(list[5].state, kEndMarker);
  FreeObjectList(list);
}

TEST(Engine, GreyLevels) {
  struct Case {
    uint8_t value, level;
  };
  for (const Case& c : {Case{0, 15}, Case{1, 15}, Case{6, 15}, Case{7, 0}, Case{8, 0}, Case{15, 7}, Case{23, 15},
                        Case{24, 0}, Case{31, 7}, Case{39, 15}}) {
    EXPECT_EQ(MapToGrey(c.value), c.level) << int{c.value};
  }
  // Every pair of pixel bytes packs the same in the fast and the portable
  // form, and pixel values 0..39 pack as their two grey levels.
  std::vector<uint8_t> row(kPageWidth), fast(kGreyRowBytes), portable(kGreyRowBytes);
  for (int left = 0; left < 256; ++left) {
    for (int i = 0; i < kPageWidth; i += 2) {
      row[i] = static_cast<uint8_t>(left);
      row[i + 1] = static_cast<uint8_t>(i / 2 % 256);
    }
    PackGreyRow(row.data(), fast.data());
    PackGreyRowPortable(row.data(), portable.data());
    ASSERT_EQ(fast, portable) << "left " << left;
    for (int i = 0; i < 40 && left < 40; ++i) {
      ASSERT_EQ(fast[i], MapToGrey(static_cast<uint8_t>(left)) << 4 | MapToGrey(static_cast<uint8_t>(i)));
    }
  }
  row.assign(kPageWidth, kBackgroundPixel);
  row[0] = 1;
  PackGreyRow(row.data(), fast.data());
  EXPECT_EQ(fast[0], 0xF0);
  EXPECT_EQ(fast[1], 0x00);
}

}  // namespace
}  // namespace pelmora
