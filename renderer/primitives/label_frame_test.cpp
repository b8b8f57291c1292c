// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datafiles/data_file_store.h"
#include "engine/engine.h"
#include "engine/pixels.h"
#include "primitives/picture.h"
#include "support/gph_encoder.h"

namespace pelmora {
namespace {

struct FramePlace {
  int x, y;
};

// Renders rows 0 .. rows - 1 with the given frames and returns them.
std::vector<std::vector<uint8_t>> RenderFrames(const std::vector<FramePlace>& frames, int rows) {
  auto loop = std::make_unique<RowLoop>();
  const int32_t n = static_cast<int32_t>(frames.size());
  loop->lists[kFrameList] = ObjectList{NewObjectList(n), n, 0, n, nullptr};
  for (int32_t i = 0; i < n; ++i) CreateLabelFrame(loop->lists[kFrameList], i, frames[i].x, frames[i].y);
  SortObjectList(loop->lists[kFrameList].items, n);
  ResetListCursors(*loop);
  std::vector<std::vector<uint8_t>> out;
  // Rows run upwards from 0, and rows must pass the bottom of the lowest frame, or the idle check
  // below fails: a frame at y 60 ends on row 131, so 140 is enough.
  for (int r = 0; r < rows; ++r) {
    RenderRow(*loop, static_cast<int16_t>(r));
    out.emplace_back(std::begin(loop->scanline), std::end(loop->scanline));
  }
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(loop->lists[kFrameList].items[i].state, kIdle);
  FreeObjectList(loop->lists[kFrameList].items);
  return out;
}

// The pixel a frame at (fx, fy) gives page pixel (x, y), or -1 outside it.
int FramePixel(int fx, int fy, int x, int y) {
  const int c = x - fx, r = y - fy;
  if (c < 0 || c >= 138 || r < 0 || r >= 72) return -1;
  // The border is 9 pixels thick on each side: for a frame at (100, 50), page pixel (108, 59) is
  // border and (109, 59) interior.
  const bool border = r < 9 || r >= 63 || c < 9 || c >= 129;
  return border ? 3 : 7;
}

TEST(LabelFrame, TwoBoxedLabelsAndAClippedOne) {
  // Rows 60 to 71 cross all three frames; the last has only its first 100 columns on the page, so
  // its right border never shows.
  const std::vector<FramePlace> frames = {{100, 50}, {400, 60}, {2300, 0}};
  const std::vector<std::vector<uint8_t>> rows = RenderFrames(frames, 140);
  for (int y = 0; y < 140; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      int want = kBackgroundPixel;
      for (const FramePlace& f : frames) {
        const int v = FramePixel(f.x, f.y, x, y);
        if (v >= 0) want = v;
      }
      ASSERT_EQ(rows[y][x], want) << "x " << x << " y " << y;
    }
  }
}

TEST(LabelFrame, BuiltinRowsAreTheFramePicture) {
  testing::GphPicture frame;
  frame.width = 138;
  frame.height = 72;
  frame.coding = testing::GphCoding::kTwoColour;
  frame.codeA = 1;
  for (int y = 0; y < 72; ++y) {
    for (int x = 0; x < 138; ++x) frame.values.push_back(FramePixel(0, 0, x, y) == 3 ? 1 : 0);
  }
  const std::vector<uint8_t> encoded = testing::EncodeGph(frame);
  const std::vector<uint8_t> builtin(std::begin(kBuiltinFrame), std::end(kBuiltinFrame));
  EXPECT_EQ(encoded, builtin);

  const BuiltinDataFile* file = FindBuiltinDataFile("PRSBLK.GPH");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(file->data, file->data + file->size), builtin);
}

}  // namespace
}  // namespace pelmora
