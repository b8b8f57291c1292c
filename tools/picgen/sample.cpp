// SPDX-License-Identifier: Apache-2.0
#include "sample.h"

#include <string>

#include "support/report_writer.h"

namespace picgen {

namespace {

struct Placed {
  const char* name;
  int16_t x, y, width, height;
  uint8_t mirrorMode = 0;
  int16_t mirrorGap = 0;
};

}  // namespace

// Every picture at its full size, each with its file name beneath it; the
// short leg once more with a mirrored copy to its left, as a pair of legs.
std::vector<uint8_t> PicturesSampleReport() {
  pelmora::testing::ReportWriter w;
  w.SetPatientName("Sample, Pictures");
  w.SetPatientId("PICTURES");
  w.SetExamDate("01/01/2024");
  w.SetRightLine(1, "The built-in pictures");
  const Placed pictures[] = {
      {"BIGLEG.GPH", 40, 240, 266, 1654},  {"ARM.GPH", 360, 240, 239, 1227},
      {"LEG.GPH", 650, 240, 197, 1225},    {"FOOT.GPH", 900, 240, 250, 780},
      {"BIGHAND.GPH", 1200, 240, 379, 578}, {"HAND.GPH", 1640, 240, 304, 438},
      {"ICAVL.GPH", 2040, 240, 268, 200},   {"PRSBLK.GPH", 2040, 560, 138, 72},
      {"HDRLOGO.GPH", 2040, 720, 300, 76},  {"LEGVEN.GPH", 1200, 930, 672, 209},
      {"LEG.GPH", 2060, 1240, 197, 1225, 1, 60},
      {"WAVEGRID.GPH", 360, 2560, 1774, 473},
  };
  for (const Placed& p : pictures) {
    pelmora::testing::PictureSpec placed;
    placed.x = p.x;
    placed.y = p.y;
    placed.name = p.name;
    placed.mirrorMode = p.mirrorMode;
    placed.mirrorGap = p.mirrorGap;
    placed.width = p.width;
    placed.height = p.height;
    placed.visibleWidth = p.width;
    placed.visibleRows = p.height;
    w.AddPicture(placed);
    const int16_t captionX = p.mirrorMode == 1 ? static_cast<int16_t>(p.x - p.mirrorGap - p.width) : p.x;
    w.AddText(captionX, static_cast<int16_t>(p.y + p.height + 12), 0x1D, p.name);
  }
  return w.Build();
}

}  // namespace picgen
