// SPDX-License-Identifier: Apache-2.0
// The pictures built into the program: their headers, their rows, and the
// waveform grid against the grid a trace draws.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datafiles/data_file_store.h"
#include "engine/engine.h"
#include "primitives/grid_tables.h"
#include "primitives/picture.h"
#include "support/gph_encoder.h"

namespace pelmora {
namespace {

// The row loop and the data files that pictures are found in.
struct PictureScene : RowLoop {
  DataFileStore store;
};

enum Coding { kPlain, kTwo, kFour };

struct Builtin {
  const char* name;
  int width, height;
  Coding coding;
  int codeA, codeB;            // -1: not part of the header's meaning
  std::set<uint8_t> pixels;    // pixel values the picture paints
};

const std::vector<Builtin>& Builtins() {
  static const std::vector<Builtin> table = {
      {"ARM.GPH", 239, 1227, kFour, 6, 3, {7, 4, 0}},
      {"BIGHAND.GPH", 379, 578, kTwo, 7, -1, {7, 0}},
      {"BIGLEG.GPH", 266, 1654, kPlain, -1, -1, {7, 3, 1, 4, 0}},  // colour codes 0, 1, 3, 6, 7
      {"FOOT.GPH", 250, 780, kTwo, 7, -1, {7, 0}},
      {"HAND.GPH", 304, 438, kTwo, 7, -1, {7, 0}},
      {"HDRLOGO.GPH", 300, 76, kFour, 3, 2, {7, 1, 5, 0}},
      {"ICAVL.GPH", 268, 200, kTwo, 7, -1, {7, 0}},
      {"LEG.GPH", 197, 1225, kFour, 6, 3, {7, 4, 1, 0}},
      {"LEGVEN.GPH", 672, 209, kFour, 6, 0, {7, 4, 0}},
      {"PRSBLK.GPH", 138, 72, kTwo, 1, -1, {7, 3}},
      {"WAVEGRID.GPH", 1774, 473, kTwo, 3, -1, {7, 1}},
  };
  return table;
}

std::vector<uint8_t> BuiltinBytes(const char* name) {
  const BuiltinDataFile* f = FindBuiltinDataFile(name);
  if (!f) return {};
  return std::vector<uint8_t>(f->data, f->data + f->size);
}

// The picture drawn by a picture object at (0, 0) with its full size, one
// vector of width pixels per picture row.
std::vector<std::vector<uint8_t>> RenderBuiltin(const Builtin& b) {
  auto ctx = std::make_unique<PictureScene>();
  ctx->lists[kPictureList] = ObjectList{NewObjectList(1), 1, 0, 1, nullptr};
  PictureItem item{};
  std::strncpy(item.name, b.name, sizeof item.name - 1);
  item.visibleWidth = static_cast<int16_t>(b.width);
  item.visibleRows = static_cast<int16_t>(b.height);
  CreatePictureObject(ctx->lists[kPictureList], 0, item, ctx->store);
  ResetListCursors(*ctx);
  std::vector<std::vector<uint8_t>> rows;
  for (int r = 0; r <= b.height; ++r) {
    RenderRow(*ctx, static_cast<int16_t>(r));
    rows.emplace_back(ctx->scanline, ctx->scanline + b.width);
    for (int x = b.width; x < kPageWidth; ++x) EXPECT_EQ(ctx->scanline[x], 7) << b.name << " row " << r << " x " << x;
  }
  EXPECT_EQ(ctx->lists[kPictureList].items[0].state, kIdle) << b.name;
  ReleaseDataFiles(ctx->store);
  FreeObjectList(ctx->lists[kPictureList].items);
  return rows;
}

TEST(BuiltinPictures, HeadersSizesAndCodings) {
  for (const Builtin& b : Builtins()) {
    const std::vector<uint8_t> bytes = BuiltinBytes(b.name);
    ASSERT_GE(bytes.size(), 4u) << b.name;
    EXPECT_EQ(GetU16(&bytes[0]) & 0x0FFF, b.width) << b.name;
    EXPECT_EQ(GetU16(&bytes[2]) & 0x0FFF, b.height) << b.name;
    const int flagsA = bytes[1] >> 4, flagsB = bytes[3] >> 4;
    EXPECT_EQ((flagsA & 8) != 0, b.coding != kPlain) << b.name;
    if (b.coding != kPlain) {
      EXPECT_EQ((flagsB & 8) != 0, b.coding == kFour) << b.name;
    }
    if (b.codeA >= 0) {
      EXPECT_EQ(flagsA & 7, b.codeA) << b.name;
    }
    if (b.codeB >= 0) {
      EXPECT_EQ(flagsB & 7, b.codeB) << b.name;
    }

    // Exactly height rows, none wider than the picture, and nothing after them.
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(testing::DecodeGph(bytes, w, h, pixels)) << b.name;
  }
}

TEST(BuiltinPictures, PictureObjectsDrawEveryRowOfEachPicture) {
  for (const Builtin& b : Builtins()) {
    int w = 0, h = 0;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(testing::DecodeGph(BuiltinBytes(b.name), w, h, expected)) << b.name;
    const std::vector<std::vector<uint8_t>> rows = RenderBuiltin(b);
    std::set<uint8_t> used;
    for (int r = 0; r < b.height; ++r) {
      const std::vector<uint8_t> want(expected.begin() + static_cast<size_t>(r) * w,
                                      expected.begin() + static_cast<size_t>(r + 1) * w);
      ASSERT_EQ(rows[r], want) << b.name << " row " << r;
      used.insert(rows[r].begin(), rows[r].end());
    }
    EXPECT_EQ(rows[b.height], std::vector<uint8_t>(b.width, 7)) << b.name << ": nothing after the last row";
    EXPECT_EQ(used, b.pixels) << b.name;
  }
}

// Row r of a waveform trace uses grid row type kGridRowTable[r mod 59]; the
// picture holds the same blue dots on white.
TEST(BuiltinPictures, WaveGridHoldsTheTraceGridDotForDot) {
  const Builtin& grid = Builtins().back();
  ASSERT_STREQ(grid.name, "WAVEGRID.GPH");
  const std::vector<std::vector<uint8_t>> rows = RenderBuiltin(grid);
  for (int r = 0; r < grid.height; ++r) {
    std::vector<uint8_t> want(grid.width, 7);
    switch (kGridRowTable[r % kGridRowTypes]) {
      case 1:
        for (int i = 0; i < grid.width; ++i) if (i % 4 < 2) want[i] = 1;
        break;
      case 2:
        for (int16_t o : kDotPatternA) want[o] = 1;
        break;
      case 3:
        for (int16_t o : kDotPatternB) want[o] = 1;
        break;
      default:
        break;
    }
    ASSERT_EQ(rows[r], want) << "grid row " << r;
  }
}

}  // namespace
}  // namespace pelmora
