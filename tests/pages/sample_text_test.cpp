// SPDX-License-Identifier: Apache-2.0
// The page's text of the bundled samples, as read off their rendered pages,
// and checked against the pixels RenderPage draws: every character cell of a
// text holds ink of its run, and on a page of texts alone no ink lies
// outside the texts' rectangles.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pelmora/render.h"
#include "support/report_writer.h"

namespace {

using pelmora::PageText;
using pelmora::PageTextItem;
using pelmora::PageTextKind;
using Bytes = std::vector<uint8_t>;

Bytes Sample(const std::string& name) {
  std::ifstream in(std::string(PELMORA_SAMPLES_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

PageText TextOf(const Bytes& file) {
  PageText page;
  EXPECT_EQ(pelmora::ReadPageText(page, file.data(), static_cast<uint32_t>(file.size()), pelmora::DataFolders{}),
            pelmora::kStatusOk);
  return page;
}

std::string Chars(const PageText& page, const PageTextItem& t) { return pelmora::ToUtf8(TextChars(page, t)); }

// Pixel values of the colour codes 0 to 7 (the renderer's colour table).
constexpr uint8_t kInk[8] = {7, 3, 5, 1, 6, 2, 4, 0};
constexpr uint8_t kBackground = 7;

struct Page {
  Bytes raster = Bytes(pelmora::kColourRasterBytes);
  uint8_t at(int x, int y) const { return raster[static_cast<size_t>(pelmora::kPageHeight - 1 - y) * 2400 + x]; }
};

Page Render(const Bytes& file) {
  Page page;
  EXPECT_EQ(pelmora::RenderPage(page.raster.data(), file.data(), static_cast<uint32_t>(file.size()), 1,
                                pelmora::DataFolders{}),
            pelmora::kStatusOk);
  return page;
}

// Every character of every text that is not a blank holds a pixel of its
// run's ink inside its cell.
void ExpectInkInEveryCell(const PageText& text, const Page& page) {
  for (const PageTextItem& t : text.texts) {
    const auto chars = TextChars(text, t);
    for (const pelmora::PageTextRun& run : TextRuns(text, t)) {
      for (uint32_t i = run.first; i < run.first + run.count; ++i) {
        if (chars[i] == U' ' || chars[i] == 0xA0) continue;
        bool inked = false;
        const int left = std::max(t.charX + static_cast<int>(i) * t.advance, 0);
        const int right = std::min(t.charX + static_cast<int>(i + 1) * t.advance, 2400);
        for (int y = t.top; y < t.top + t.height && !inked; ++y) {
          for (int x = left; x < right && !inked; ++x) inked = page.at(x, y) == kInk[run.colour];
        }
        EXPECT_TRUE(inked) << "'" << Chars(text, t) << "' character " << i << " at " << left << "," << t.top;
      }
    }
  }
}

TEST(SampleText, ArterialAsItsPageShowsIt) {
  const Bytes file = Sample("arterial.kxr");
  const PageText page = TextOf(file);
  ASSERT_EQ(page.texts.size(), 52u);
  struct Want {
    const char* chars;
    PageTextKind kind;
    int x, top, width, face;
    bool bold, underline;
  };
  // Read off the rendered page: the header block, the heading, a framed
  // pressure, a recording's caption, the interpretation.
  const Want wants[] = {
      {"     Name: ", PageTextKind::kHeadText, 0, 0, 330, 0, false, false},
      {"HARTMANN, WALTER J", PageTextKind::kHeadText, 330, 0, 540, 0, false, false},
      {"Riverside Vascular Lab", PageTextKind::kHeadText, 1230, 0, 660, 0, false, false},
      {"Exam Date: ", PageTextKind::kHeadText, 0, 100, 330, 0, false, false},
      {"      Age: 67   Sex: M   Ht: 178 cm", PageTextKind::kHeadText, 0, 150, 1050, 0, false, false},
      {"LOWER EXTREMITY ARTERIAL STUDY - SEGMENTAL PRESSURES AND PVR", PageTextKind::kTextItem, 40, 245, 1500, 1,
       true, false},
      {"150", PageTextKind::kLabel, 120, 800, 90, 0, false, false},
      {"0.84", PageTextKind::kLabel, 110, 1640, 100, 1, false, false},
      {"R HIGH THIGH", PageTextKind::kCaption, 1030, 808, 300, 1, false, false},
      {"PVR  Amp 21 mm   25 mm/s", PageTextKind::kCaption, 1030, 858, 600, 1, false, false},
      {"INTERPRETATION", PageTextKind::kTextItem, 40, 2680, 420, 0, true, true},
      {"Pressures in mmHg. Cuffs 12 cm thigh, 10 cm calf and ankle.", PageTextKind::kTextItem, 40, 2920, 1062, 2,
       false, false},
      {"Reviewed: M. Chen, MD", PageTextKind::kTextItem, 1500, 3000, 525, 1, true, false},
  };
  for (const Want& want : wants) {
    SCOPED_TRACE(want.chars);
    const PageTextItem* found = nullptr;
    for (const PageTextItem& t : page.texts) {
      if (Chars(page, t) == want.chars) found = &t;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, want.kind);
    EXPECT_EQ(found->x, want.x);
    EXPECT_EQ(found->top, want.top);
    EXPECT_EQ(found->width, want.width);
    EXPECT_EQ(found->height, 50);
    EXPECT_EQ(found->face, want.face);
    EXPECT_EQ(found->bold, want.bold);
    EXPECT_EQ(found->underline, want.underline);
  }
  // The one colour code of the page: "0.44" in red inside the left interpretation.
  for (const PageTextItem& t : page.texts) {
    if (Chars(page, t).rfind("Left:  ABI", 0) != 0) continue;
    const auto runs = TextRuns(page, t);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(Chars(page, t).substr(runs[1].first, runs[1].count), "0.44");
    EXPECT_EQ(runs[1].colour, 6);
  }
  // Reading order: the header lines, then the labels beside the captions they share rows with.
  const std::string reading = pelmora::ToUtf8(page.reading);
  EXPECT_EQ(reading.substr(0, reading.find('\n')), "     Name: HARTMANN, WALTER J            Riverside Vascular Lab");
  EXPECT_NE(reading.find("\n150                       121  R HIGH THIGH             L HIGH THIGH\n"), std::string::npos);
  EXPECT_NE(reading.find("\nINTERPRETATION\nRight: ABI 0.84."), std::string::npos);
  EXPECT_EQ(page.lines.size(), 27u);
  ExpectInkInEveryCell(page, Render(file));
}

TEST(SampleText, EverySampleInkedWhereItsTextsSay) {
  for (const char* name : {"arterial.kxr", "spectral.kxr", "venous.kxr", "upper.kxr", "pictures.kxr", "lines.kxr"}) {
    SCOPED_TRACE(name);
    const Bytes file = Sample(name);
    const PageText page = TextOf(file);
    EXPECT_FALSE(page.texts.empty());
    ExpectInkInEveryCell(page, Render(file));
  }
  const PageText minimal = TextOf(Sample("minimal.kxr"));
  EXPECT_TRUE(minimal.texts.empty());
  EXPECT_TRUE(minimal.reading.empty());
}

TEST(SampleText, NoInkOutsideTheTextsOfAPageOfTexts) {
  pelmora::testing::ReportWriter w;
  w.SetPatientName("\x8E" "RGER, J\x99RG");
  w.SetLabel(0, {2350, 700, 0x02, "99"});
  w.SetLabel(1, {10, 3120, 0, "1234"});
  w.AddText(-40, 300, 0x1C, "ABCD");
  w.AddText(2385, 400, 0x5C, "WXYZ");
  w.AddText(2300, 500, 0x1D | 0x20, "MMMMMM");
  w.AddText(300, 3140, 0x5E, "\xDB\xB3 \xDB");  // glyphs with ink in the ten rows left
  w.AddText(100, 900, 0x1C, "\xC9\xCD\xBB \x01" "red\x02 \xB0\xB1\xB2\xDB");
  w.AddText(100, 1000, 0x1F, "A\x03" "B\x04" "C\x05" "D");
  const Bytes file = w.Build();
  const PageText text = TextOf(file);
  const Page page = Render(file);
  ExpectInkInEveryCell(text, page);
  for (int y = 0; y < pelmora::kPageHeight; ++y) {
    for (int x = 0; x < pelmora::kPageWidth; ++x) {
      if (page.at(x, y) == kBackground || (x >= 2100 && y < 200)) continue;  // the logo's box
      bool inside = false;
      for (const PageTextItem& t : text.texts) {
        inside = inside || (x >= t.x && x < t.x + t.width && y >= t.top && y < t.top + t.height);
      }
      ASSERT_TRUE(inside) << "ink at " << x << "," << y;
    }
  }
}

}  // namespace
