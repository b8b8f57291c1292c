// SPDX-License-Identifier: Apache-2.0
// The palettes of the two page depths and the bitmap header that describes a page.
#include "page/le_bytes.h"
#include "page/page_files.h"

namespace pelmora::page {

const Rgb kGreyPalette[kGreyColours] = {
    {255, 255, 255}, {224, 224, 224}, {208, 208, 208}, {192, 192, 192},
    {176, 176, 176}, {160, 160, 160}, {144, 144, 144}, {128, 128, 128},
    {112, 112, 112}, {96, 96, 96},    {80, 80, 80},    {64, 64, 64},
    {48, 48, 48},    {32, 32, 32},    {16, 16, 16},    {0, 0, 0},
};

const Rgb kColorPalette[kColourColours] = {
    // The eight full colours: bit 0 blue, bit 1 green, bit 2 red.
    {0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
    // The sixteen grey levels, white to black.
    {255, 255, 255}, {224, 224, 224}, {208, 208, 208}, {192, 192, 192},
    {176, 176, 176}, {160, 160, 160}, {144, 144, 144}, {128, 128, 128},
    {112, 112, 112}, {96, 96, 96},    {80, 80, 80},    {64, 64, 64},
    {48, 48, 48},    {32, 32, 32},    {16, 16, 16},    {0, 0, 0},
    // The colour ramp: white, blue, through green and yellow, to red.
    {255, 255, 255}, {0, 0, 255},   {0, 142, 255}, {0, 198, 255},
    {0, 255, 255},   {0, 255, 170}, {0, 255, 0},   {198, 255, 0},
    {255, 255, 0},   {255, 215, 0}, {255, 176, 0}, {255, 149, 0},
    {255, 121, 0},   {255, 60, 0},  {255, 0, 0},   {255, 0, 0},
};

uint32_t ImageBytes(bool eightBit) { return eightBit ? kColourRasterBytes : kGreyRasterBytes; }
uint32_t ColoursUsed(bool eightBit) { return eightBit ? kColourColours : kGreyColours; }
uint32_t RowBytes(bool eightBit) { return eightBit ? kColourRowBytes : kGreyRowBytes; }


PageBitmapInfo MakePageBitmapInfo(bool eightBit) {
  PageBitmapInfo info{};
  uint8_t* h = info.data();
  Put32(h + 0, kInfoHeaderBytes);
  Put32(h + 4, kPageWidth);
  Put32(h + 8, kPageHeight);  // positive: bottom-up rows
  Put16(h + 12, 1);
  Put16(h + 14, eightBit ? 8 : 4);
  Put32(h + 16, 0);
  Put32(h + 20, ImageBytes(eightBit));
  Put32(h + 24, kPixelsPerMetre);
  Put32(h + 28, kPixelsPerMetre);
  Put32(h + 32, ColoursUsed(eightBit));
  Put32(h + 36, ColoursUsed(eightBit));
  const Rgb* palette = eightBit ? kColorPalette : kGreyPalette;
  for (uint32_t i = 0; i < ColoursUsed(eightBit); ++i) {
    uint8_t* slot = h + kInfoHeaderBytes + 4 * i;
    slot[0] = palette[i].blue;
    slot[1] = palette[i].green;
    slot[2] = palette[i].red;
  }
  return info;
}

}  // namespace pelmora::page
