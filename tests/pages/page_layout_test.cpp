// SPDX-License-Identifier: Apache-2.0
// The fixed header block and the two page depths, seen on whole pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pelmora/render.h"
#include "support/report_writer.h"
#include "support/temp_folder.h"

namespace pelmora {
namespace {

using testing::ReportWriter;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Draws reports built in memory with ReportWriter and judges the pages by counting pixels that are
// not white, the palette index below, inside boxes. Render returns the raster with its status, and
// Page turns coordinates counted from the top left into the bottom-up rows. LogoFolder and
// SolidPicture supply a logo of known size in place of the built-in one. Tests that need texts or
// that logo skip themselves where the build draws none. The last test draws one report at both
// depths and derives the grey page from the colour page.
constexpr uint8_t kWhite = 7;

struct Page {
  Bytes pixels;  // colour page, bottom-up
  int16_t status;
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(kPageHeight - 1 - y) * kPageWidth + x]; }
  // Pixels in [x0, x1) x [y0, y1) that are not white.
  int Ink(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += At(x, y) != kWhite;
    }
    return n;
  }
};

Page Render(const Bytes& file, const DataFolders& folders = {}) {
  // The filler 0xEE is not white, so a pixel the renderer leaves untouched counts as ink.
  Page page{Bytes(kColourRasterBytes, 0xEE), 0};
  page.status = RenderPage(page.pixels.data(), file.data(), static_cast<uint32_t>(file.size()), 1, folders);
  return page;
}

// A graphic folder holding one header logo, removed afterwards.
struct LogoFolder {
  testing::TempFolder folder{"pelmora-pages"};
  const fs::path& path = folder.path();
  DataFolders folders;
  explicit LogoFolder(const Bytes& logo) {
    std::FILE* f = std::fopen((path / "hdrlogo.gph").c_str(), "wb");
    if (!logo.empty()) std::fwrite(logo.data(), 1, logo.size(), f);
    std::fclose(f);
    folders.graphic = path.string() + "/";
  }
};

// A black rectangle in the two-colour coding: colour code A 7, one run a row.
Bytes SolidPicture(int width, int height) {
  // The width takes 12 bits, low byte first, under a high nibble of F; the height takes 16 bits.
  // 200 x 100 gives C8 F0 64 00.
  Bytes b = {static_cast<uint8_t>(width), static_cast<uint8_t>(0xF0 | width >> 8), static_cast<uint8_t>(height),
             static_cast<uint8_t>(height >> 8)};
  for (int r = 0; r < height; ++r) {
    // A row starts with its count of data bytes. Up to 127 pixels fit in one byte: 100 gives 0x80
    // | 99 = 0xE3. Longer runs take 0xFF and the rest above 128, so 200 gives FF 48. That form
    // ends at 383 pixels.
    if (width <= 127) {
      b.insert(b.end(), {1, static_cast<uint8_t>(0x80 | (width - 1))});
    } else {
      b.insert(b.end(), {2, 0xFF, static_cast<uint8_t>(width - 128)});
    }
  }
  return b;
}

TEST(PageLayout, AnEmptyReportShowsOnlyTheLogo) {
  const Page page = Render(ReportWriter().Build());
  ASSERT_EQ(page.status, kStatusOk);
  // Ink on the whole page less ink in the logo's box, 300 x 200 pixels at the top right, leaves
  // what lies outside it.
  EXPECT_EQ(page.Ink(0, 0, kPageWidth, kPageHeight) - page.Ink(2100, 0, 2400, 200), 0);
}

TEST(PageLayout, LogoIsCentredInItsBox) {
  struct Case {
    Bytes logo;
    int x, y, width, height;
  };
  // The positions follow from the box: 2100 + (300 - 200) / 2 = 2150 and (200 - 100) / 2 = 50 for
  // the first logo, 2200 and 80 for the second.
  for (const Case& c : {Case{SolidPicture(200, 100), 2150, 50, 200, 100}, Case{SolidPicture(100, 40), 2200, 80, 100, 40},
                        Case{{}, 0, 0, 0, 0}}) {
    LogoFolder folder(c.logo);
    const Page page = Render(ReportWriter().Build(), folder.folders);
    ASSERT_EQ(page.status, kStatusOk);
    if (c.width == 0) {
      EXPECT_EQ(page.Ink(0, 0, kPageWidth, kPageHeight), 0) << "an empty logo file draws nothing";
      continue;
    }
    if (page.Ink(0, 0, kPageWidth, kPageHeight) == 0) GTEST_SKIP() << "pictures are not drawn in this build";
    // The two counts together prove the place: the rectangle is filled, and nothing lies outside
    // it.
    EXPECT_EQ(page.Ink(c.x, c.y, c.x + c.width, c.y + c.height), c.width * c.height);
    EXPECT_EQ(page.Ink(0, 0, kPageWidth, kPageHeight), c.width * c.height);
  }
}

TEST(PageLayout, PatientCaptionsAndValues) {
  ReportWriter named;
  named.SetPatientName("DOE");
  named.SetPatientId("42");
  const Page withName = Render(named.Build());
  ASSERT_EQ(withName.status, kStatusOk);
  if (withName.Ink(0, 0, 2000, 100) == 0) GTEST_SKIP() << "texts are not drawn in this build";
  // "     Name: " fills x 150..329 (five blanks at 30 pixels), the name starts at 330.
  EXPECT_EQ(withName.Ink(0, 0, 150, 50), 0);
  EXPECT_GT(withName.Ink(150, 0, 330, 50), 0);
  // Three letters at 30 pixels end at 330 + 90 = 420.
  EXPECT_GT(withName.Ink(330, 0, 420, 50), 0);
  EXPECT_EQ(withName.Ink(420, 0, 2100, 50), 0);
  EXPECT_GT(withName.Ink(0, 50, 420, 100), 0);

  ReportWriter unnamed;
  unnamed.SetPatientId("42");
  const Page withoutName = Render(unnamed.Build());
  EXPECT_EQ(withoutName.Ink(0, 0, 2100, 50), 0) << "no caption and no value without a name";
  // The line with the number must stay where it was, pixel for pixel, when the name above it is
  // missing.
  for (int y = 50; y < 100; ++y) {
    for (int x = 0; x < 420; ++x) ASSERT_EQ(withoutName.At(x, y), withName.At(x, y)) << x << "," << y;
  }
}

// The grey page holds the grey levels of the colour page, two pixels a byte.
TEST(PageLayout, GreyPageIsTheColourPageInGreyLevels) {
  ReportWriter w;
  w.SetPatientName("GREY, LEVELS");
  // The literal is split because a hex escape takes in all hex digits after it, and "\x0412" would
  // be one character.
  w.SetLabel(0, {500, 1000, 0x01, "\x04" "12"});
  w.SetTrace(0, {200, 1200, 0, 300, 0, 0x00, 10, -1, w.AddCaption("Caption"), 0});
  // The cast wraps the values at 256, so sample 52 is 260 - 256 = 4 and the curve becomes a
  // sawtooth.
  for (int i = 0; i < 300; ++i) w.SetSample(i, static_cast<uint8_t>(i * 5));
  for (int code = 0; code < 8; ++code) {
    w.AddText(100, static_cast<int16_t>(2000 + 60 * code), static_cast<uint8_t>(code << 2), "Colour code");
    w.AddLine({100, static_cast<int16_t>(2000 + 60 * code), 2000, static_cast<int16_t>(2900 - 40 * code), 11, 216,
               2388, 3138, static_cast<uint8_t>(0x20 | code), 0x35});
  }
  const Bytes file = w.Build();
  Bytes colour(kColourRasterBytes), grey(kGreyRasterBytes);
  ASSERT_EQ(RenderPage(colour.data(), file.data(), static_cast<uint32_t>(file.size()), 1, {}), kStatusOk);
  ASSERT_EQ(RenderPage(grey.data(), file.data(), static_cast<uint32_t>(file.size()), 0, {}), kStatusOk);
  // Maps a colour page value to its grey level: 30 gives 6, 12 gives 4, white (7) gives 0 and the
  // values below 7 give 15.
  auto level = [](uint8_t v) { return v >= 24 ? v - 24 : v >= 8 ? v - 8 : v == 7 ? 0 : 15; };
  for (size_t i = 0; i < grey.size(); ++i) {
    // The left pixel goes into the high four bits: colour values 7 and 30 make the byte 0x06.
    ASSERT_EQ(grey[i], level(colour[2 * i]) << 4 | level(colour[2 * i + 1])) << "byte " << i;
  }
}

}  // namespace
}  // namespace pelmora
