// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "page/page_files.h"

namespace pelmora::page {
namespace {

// The top byte is widened before its shift because a promoted int could not hold 0x80 or more
// moved up 24 bits. Bytes 60 09 00 00 (hex) give 0x960, or 2400.
uint32_t Get32(const PageBitmapInfo& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Get16(const PageBitmapInfo& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST(PageBitmapInfo, HeaderFieldsForBothDepths) {
  struct Case {
    bool eightBit;
    uint16_t bits;
    uint32_t imageSize, colours;
  };
  // At 2400 by 3150 pixels, one byte each makes 7560000 and two pixels to a byte makes 3780000.
  for (const Case c : {Case{false, 4, 3780000, 16}, Case{true, 8, 7560000, 40}}) {
    SCOPED_TRACE(c.eightBit ? "colour" : "grey");
    const PageBitmapInfo info = MakePageBitmapInfo(c.eightBit);
    // 40 header bytes plus 256 slots of 4, whatever the depth; the reads below rely on this size.
    ASSERT_EQ(info.size(), 1064u);
    EXPECT_EQ(Get32(info, 0), 40u);
    EXPECT_EQ(Get32(info, 4), 2400u);
    EXPECT_EQ(Get32(info, 8), 3150u);
    EXPECT_EQ(Get16(info, 12), 1);
    EXPECT_EQ(Get16(info, 14), c.bits);
    EXPECT_EQ(Get32(info, 16), 0u);
    EXPECT_EQ(Get32(info, 20), c.imageSize);
    EXPECT_EQ(Get32(info, 24), 11811u);
    EXPECT_EQ(Get32(info, 28), 11811u);
    EXPECT_EQ(Get32(info, 32), c.colours);
    EXPECT_EQ(Get32(info, 36), c.colours);
    EXPECT_EQ(ImageBytes(c.eightBit), c.imageSize);
    // Slots are blue, green, red, 0; those past the palette hold zero.
    const Rgb* palette = c.eightBit ? kColorPalette : kGreyPalette;
    for (uint32_t i = 0; i < 256; ++i) {
      const uint8_t* slot = info.data() + 40 + 4 * i;
      if (i < c.colours) {
        EXPECT_EQ(slot[0], palette[i].blue) << i;
        EXPECT_EQ(slot[1], palette[i].green) << i;
        EXPECT_EQ(slot[2], palette[i].red) << i;
      } else {
        EXPECT_EQ(slot[0] | slot[1] | slot[2], 0) << i;
      }
      EXPECT_EQ(slot[3], 0) << i;
    }
  }
}

TEST(Palettes, GreyLevelsAndColourSlots) {
  EXPECT_EQ(kGreyPalette[0].red, 255);
  for (int i = 1; i < 16; ++i) {
    // Entry 1 gives 224 and entry 15 gives 0; entry 0 is 255, not the formula's 240, hence its
    // separate check.
    const int level = 240 - 16 * i;
    EXPECT_EQ(kGreyPalette[i].red, level) << i;
    EXPECT_EQ(kGreyPalette[i].green, level) << i;
    EXPECT_EQ(kGreyPalette[i].blue, level) << i;
  }
  // Full colours: bit 0 blue, bit 1 green, bit 2 red.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(kColorPalette[i].blue, (i & 1) ? 255 : 0) << i;
    EXPECT_EQ(kColorPalette[i].green, (i & 2) ? 255 : 0) << i;
    EXPECT_EQ(kColorPalette[i].red, (i & 4) ? 255 : 0) << i;
  }
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(kColorPalette[8 + i].red, kGreyPalette[i].red) << i;
    EXPECT_EQ(kColorPalette[8 + i].blue, kGreyPalette[i].blue) << i;
  }
  struct Slot {
    int index;
    uint8_t r, g, b;
  };
  // The ramp starts at 8 + 16 = 24 and ends at 39.
  for (const Slot s : {Slot{24, 255, 255, 255}, Slot{26, 0, 142, 255}, Slot{29, 0, 255, 170},
                       Slot{31, 198, 255, 0}, Slot{33, 255, 215, 0}, Slot{36, 255, 121, 0},
                       Slot{37, 255, 60, 0}, Slot{39, 255, 0, 0}}) {
    EXPECT_EQ(kColorPalette[s.index].red, s.r) << s.index;
    EXPECT_EQ(kColorPalette[s.index].green, s.g) << s.index;
    EXPECT_EQ(kColorPalette[s.index].blue, s.b) << s.index;
  }
}

}  // namespace
}  // namespace pelmora::page
