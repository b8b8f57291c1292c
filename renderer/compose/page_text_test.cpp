// SPDX-License-Identifier: Apache-2.0
// The page's text: what each kind of text contributes, the cut at the page
// edges, colour runs, code page 437, reading order, and files that are cut
// short, oversized or refused; and the page text in steps, with the
// strings its texts are drawn from.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pelmora/render.h"
#include "support/random.h"
#include "support/report_writer.h"

namespace pelmora {
namespace {

using testing::LabelSlot;
using testing::ReportWriter;
using testing::TraceSlot;
using Bytes = std::vector<uint8_t>;

PageText TextOf(const Bytes& file, int16_t expectStatus = kStatusOk) {
  PageText page;
  EXPECT_EQ(ReadPageText(page, file.data(), static_cast<uint32_t>(file.size()), DataFolders{}), expectStatus);
  return page;
}

std::string Chars(const PageText& page, const PageTextItem& t) { return ToUtf8(TextChars(page, t)); }

// The one text whose characters are chars; fails the test when there is not exactly one.
const PageTextItem* Find(const PageText& page, const std::string& chars) {
  const PageTextItem* found = nullptr;
  for (const PageTextItem& t : page.texts) {
    if (Chars(page, t) != chars) continue;
    EXPECT_EQ(found, nullptr) << "two texts '" << chars << "'";
    found = &t;
  }
  EXPECT_NE(found, nullptr) << "no text '" << chars << "'";
  return found;
}

TEST(PageText, EachKindWithItsPlaceFaceAndFlags) {
  ReportWriter w;
  w.SetPatientName("DOE, JANE");
  w.SetRightLine(2, "Lab");
  w.SetLabel(0, LabelSlot{500, 1000, 0, "12"});         // right-aligned face 0
  w.SetLabel(1, LabelSlot{500, 1200, 0x01, "1234"});    // four characters: face 1 at x
  w.SetLabel(2, LabelSlot{500, 1400, 0x04, "99"});      // hidden
  w.SetLabel(3, LabelSlot{0, 0, 0, "77"});              // empty slot
  TraceSlot trace;
  trace.x = 100;
  trace.y = 2000;
  trace.caption1 = w.AddCaption("R CALF");
  trace.caption2 = w.AddCaption("PVR");
  w.SetTrace(0, trace);
  w.AddText(40, 2900, 0x1C | 0x02 | 0x20 | 0x40, "Bold");  // face 2, bold, underlined
  const PageText page = TextOf(w.Build());

  struct Want {
    std::string chars;
    PageTextKind kind;
    int x, top, width, face;
    bool bold, underline;
  };
  const Want wants[] = {
      {"     Name: ", PageTextKind::kHeadText, 0, 0, 330, 0, false, false},
      {"DOE, JANE", PageTextKind::kHeadText, 330, 0, 270, 0, false, false},
      {"Lab", PageTextKind::kHeadText, 1230, 50, 90, 0, false, false},
      {"12", PageTextKind::kLabel, 540, 1000, 60, 0, false, false},
      {"1234", PageTextKind::kLabel, 500, 1200, 100, 1, false, false},
      {"Bold", PageTextKind::kTextItem, 40, 2900, 72, 2, true, true},
  };
  for (const Want& want : wants) {
    SCOPED_TRACE(want.chars);
    const PageTextItem* t = Find(page, want.chars);
    if (!t) continue;
    EXPECT_EQ(t->kind, want.kind);
    EXPECT_EQ(t->x, want.x);
    EXPECT_EQ(t->charX, want.x);
    EXPECT_EQ(t->top, want.top);
    EXPECT_EQ(t->width, want.width);
    EXPECT_EQ(t->height, 50);
    EXPECT_EQ(t->face, want.face);
    EXPECT_EQ(t->bold, want.bold);
    EXPECT_EQ(t->underline, want.underline);
  }
  // Both captions of the trace, and nothing of the hidden or empty slots.
  for (const char* caption : {"R CALF", "PVR"}) {
    const PageTextItem* t = Find(page, caption);
    if (t) EXPECT_EQ(t->kind, PageTextKind::kCaption);
  }
  EXPECT_EQ(page.texts.size(), 8u);
}

TEST(PageText, CutWherePageCutsIt) {
  struct Case {
    const char* what;
    int16_t x, y;
    uint8_t flags;
    std::string text;
    bool shown;
    std::string chars;
    int x0, charX, width, top, height;
  };
  const Case cases[] = {
      {"whole", 100, 500, 0x1C, "ABCD", true, "ABCD", 100, 100, 120, 500, 50},
      {"first cell wholly left of column 0", -40, 500, 0x1C, "ABCD", true, "BCD", 0, -10, 80, 500, 50},
      {"every cell left of column 0", -200, 500, 0x1C, "ABCD", false, "", 0, 0, 0, 0, 0},
      {"right edge: the pen stops at 2399", 2385, 500, 0x1C, "ABC", true, "A", 2385, 2385, 15, 500, 50},
      {"right edge, face 1", 2300, 500, 0x1D, "ABCDEF", true, "ABCD", 2300, 2300, 100, 500, 50},
      {"last rows of the page", 100, 3140, 0x1C, "AB", true, "AB", 100, 100, 60, 3140, 10},
      {"last row of the page", 100, 3149, 0x1C, "AB", true, "AB", 100, 100, 60, 3149, 1},
      {"above the page: never started", 100, -5, 0x1C, "AB", false, "", 0, 0, 0, 0, 0},
      {"below the page: moved to row 200", 100, 4000, 0x1C, "AB", true, "AB", 100, 100, 60, 200, 50},
      {"right of the page: moved to column 0", 2500, 600, 0x1C, "AB", true, "AB", 0, 0, 60, 600, 50},
      {"colour codes only", 100, 500, 0x1C, "\x02\x03\x04", false, "", 0, 0, 0, 0, 0},
      {"empty", 100, 500, 0x1C, "", false, "", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportWriter w;
    w.AddText(c.x, c.y, c.flags, c.text);
    const PageText page = TextOf(w.Build());
    ASSERT_EQ(page.texts.size(), c.shown ? 1u : 0u);
    if (!c.shown) continue;
    const PageTextItem& t = page.texts[0];
    EXPECT_EQ(Chars(page, t), c.chars);
    EXPECT_EQ(t.x, c.x0);
    EXPECT_EQ(t.charX, c.charX);
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.top, c.top);
    EXPECT_EQ(t.height, c.height);
  }
}

TEST(PageText, ColourCodesMakeRunsAndTakeNoRoom) {
  ReportWriter w;
  w.AddText(100, 500, 0x1C, "AB\x03" "D\x03\x05" "EF\x07");
  const PageText page = TextOf(w.Build());
  ASSERT_EQ(page.texts.size(), 1u);
  const PageTextItem& t = page.texts[0];
  EXPECT_EQ(Chars(page, t), "ABDEF");
  EXPECT_EQ(t.width, 150);
  const auto runs = TextRuns(page, t);
  ASSERT_EQ(runs.size(), 3u);
  const uint32_t want[3][3] = {{0, 2, 7}, {2, 1, 3}, {3, 2, 5}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(runs[i].first, want[i][0]);
    EXPECT_EQ(runs[i].count, want[i][1]);
    EXPECT_EQ(runs[i].colour, want[i][2]);
  }
  // A code before the first cell on the page still sets the ink of the first run.
  ReportWriter left;
  left.AddText(-30, 500, 0x1C, "A\x02" "BC");
  const PageText cut = TextOf(left.Build());
  ASSERT_EQ(cut.texts.size(), 1u);
  EXPECT_EQ(Chars(cut, cut.texts[0]), "BC");
  ASSERT_EQ(TextRuns(cut, cut.texts[0]).size(), 1u);
  EXPECT_EQ(TextRuns(cut, cut.texts[0])[0].colour, 2);
}

TEST(PageText, CodePage437InUnicode) {
  ReportWriter w;
  w.AddText(100, 500, 0x1C, "\xC9\xCD\xBB\xB3\xC4\xDB");  // box drawing and a block
  w.AddText(100, 600, 0x1C, "\x81" "ber \x82" "t\xE1 \x9C" "5 \xF8\x7F");  // accents, sharp s, pound, degree, house
  w.AddText(100, 700, 0x1C, "A\x09" "B\x1F" "C");  // blanks after sanitising
  const PageText page = TextOf(w.Build());
  ASSERT_EQ(page.texts.size(), 3u);
  EXPECT_EQ(TextChars(page, page.texts[0]), std::u32string(U"\u2554\u2550\u2557\u2502\u2500\u2588"));
  EXPECT_EQ(TextChars(page, page.texts[1]), std::u32string(U"\u00FCber \u00E9t\u00DF \u00A35 \u00B0\u2302"));
  EXPECT_EQ(Chars(page, page.texts[2]), "A B C");
  EXPECT_EQ(TextCodes(page, page.texts[0]), std::string_view("\xC9\xCD\xBB\xB3\xC4\xDB"));
  EXPECT_EQ(ToUtf8(U"\u00FC\u2554"), "\xC3\xBC\xE2\x95\x94");
}

TEST(PageText, ReadingOrderLinesAndGaps) {
  ReportWriter w;
  // Rows overlapping by 26 of 50 join a line; by 24 they do not.
  w.AddText(400, 124, 0x1C, "right");
  w.AddText(100, 100, 0x1C, "left");
  w.AddText(100, 176, 0x1C, "next");
  // Gaps on one line: touching, 30 pixels, 95 pixels, overlapping.
  w.AddText(100, 400, 0x1C, "ab");
  w.AddText(160, 400, 0x1C, "cd");
  w.AddText(250, 400, 0x1C, "ef");
  w.AddText(405, 400, 0x1C, "gh");
  w.AddText(450, 400, 0x1C, "ij");
  const PageText page = TextOf(w.Build());
  EXPECT_EQ(ToUtf8(page.reading), "left      right\nnext\nabcd ef   gh ij\n");
  ASSERT_EQ(page.lines.size(), 3u);
  EXPECT_EQ(page.lines[0].textCount, 2u);
  EXPECT_EQ(page.lines[0].top, 100);
  EXPECT_EQ(page.lines[0].bottom, 173);
  EXPECT_EQ(page.lines[2].firstText, 3u);
  EXPECT_EQ(page.lines[2].readingLength, 15u);
  for (uint32_t i = 0; i < page.texts.size(); ++i) {
    const PageTextItem& t = page.texts[i];
    EXPECT_EQ(page.reading.substr(t.readingOffset, t.charCount), TextChars(page, t));
    EXPECT_GE(i, page.lines[t.line].firstText);
  }
  // "f e" spans two texts and the space between: one rectangle in each.
  const size_t at = page.reading.find(U"f   g");
  const auto rects = ReadingRects(page, static_cast<uint32_t>(at), static_cast<uint32_t>(at + 5));
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].x, 280);
  EXPECT_EQ(rects[0].width, 30);
  EXPECT_EQ(rects[1].x, 405);
  EXPECT_EQ(rects[1].width, 30);
  EXPECT_EQ(rects[1].top, 400);
  // Some texts only, joined as the reading joins them.
  std::vector<bool> selected(page.texts.size(), false);
  selected[1] = selected[5] = selected[6] = true;
  EXPECT_EQ(PageTextUtf8(page, &selected), "right\nef   gh\n");
  EXPECT_EQ(PageTextUtf8(page), ToUtf8(page.reading));
}

TEST(PageText, PoolCutShortEndsTheTextsWhereTheFileEnds) {
  ReportWriter w;
  w.AddText(100, 500, 0x1C, "first");
  w.AddText(100, 600, 0x1C, "second text");
  Bytes file = w.Build();
  // The file ends after "sec": the pool's missing bytes read as zeros.
  file.resize(file.size() - std::string("ond text").size() - 1);
  const PageText page = TextOf(file);
  ASSERT_EQ(page.texts.size(), 2u);
  EXPECT_EQ(Chars(page, page.texts[1]), "sec");
  // Cut inside the text items: the items read as zeros point at the pool's
  // first byte, which is zero too.
  file.resize(4869 + 9);
  const PageText items = TextOf(file);
  EXPECT_TRUE(items.texts.empty());
}

TEST(PageText, PoolOf30000Bytes) {
  ReportWriter w;
  std::string long_text(29000, 'x');
  long_text[0] = 'A';
  w.AddText(0, 500, 0x1C, long_text);
  w.AddText(0, 600, 0x1D, "end");
  Bytes file = w.Build();
  const PageText page = TextOf(file);
  ASSERT_EQ(page.texts.size(), 2u);
  // 80 cells of 30 pixels fill the row; the rest would pile up on column 2399.
  EXPECT_EQ(page.texts[0].charCount, 80u);
  EXPECT_EQ(page.texts[0].width, 2400);
  EXPECT_EQ(Chars(page, page.texts[1]), "end");
  // A pool past 30000 bytes is cut there: a text beyond it refuses the file.
  ReportWriter big;
  big.AddText(0, 500, 0x1C, std::string(29990, 'y'));
  big.AddText(0, 600, 0x1C, "beyond");
  TextOf(big.Build(), kStatusInvalid);
}

TEST(PageText, RefusedFilesGiveStatusAndNoText) {
  ReportWriter w;
  w.AddText(100, 500, 0x1C, "text");
  Bytes good = w.Build();
  PageText page;
  ASSERT_EQ(ReadPageText(page, good.data(), static_cast<uint32_t>(good.size()), DataFolders{}), kStatusOk);
  ASSERT_FALSE(page.texts.empty());
  Bytes bad = good;
  bad[0] = 0xFF;
  EXPECT_EQ(ReadPageText(page, bad.data(), static_cast<uint32_t>(bad.size()), DataFolders{}), kStatusInvalid);
  EXPECT_TRUE(page.texts.empty());
  EXPECT_TRUE(page.reading.empty());
  EXPECT_EQ(ReadPageText(page, good.data(), 4868, DataFolders{}), kStatusTooShort);
  EXPECT_EQ(ReadPageText(page, nullptr, 0, DataFolders{}), kStatusTooShort);
  // A trace slot's first sample that is not a multiple of 8, in an empty slot.
  ReportWriter trace;
  TraceSlot slot;
  slot.firstSample = 4;
  trace.SetTrace(3, slot);
  TextOf(trace.Build(), kStatusInvalid);
}

TEST(PageText, FromTheHeadAndTheSpanAlone) {
  // The text items and pool moved after a spectral block: the span is them
  // alone, and reading it gives the same text as the whole file.
  ReportWriter w;
  w.SetPatientName("SPAN, TEST");
  w.SetSpectralBlock(Bytes(236800, 0));
  w.AddText(100, 500, 0x1C, "after the block");
  w.AddText(100, 600, 0x1C, "and another");
  Bytes file = w.Build();
  const uint32_t itemsAndPool = 2 * 7 + 16 + 12;
  const auto moved = static_cast<uint32_t>(file.size());
  file.insert(file.end(), file.begin() + 4869, file.begin() + 4869 + itemsAndPool);
  ReportWriter::PutU32(file, 4851, moved);
  ReportWriter::PutU32(file, 4857, moved + itemsAndPool);
  std::fill(file.begin() + 4869, file.begin() + 4869 + itemsAndPool, 0);
  const PageText whole = TextOf(file);
  ASSERT_EQ(whole.texts.size(), 4u);
  const FileSpan span = PageTextSpan(file.data(), static_cast<uint32_t>(file.size()));
  EXPECT_EQ(span.offset, moved);
  EXPECT_EQ(span.size, itemsAndPool);
  PageText parts;
  ASSERT_EQ(ReadPageText(parts, file.data(), 4869, file.data() + span.offset, span.size, DataFolders{}), kStatusOk);
  EXPECT_EQ(parts.reading, whole.reading);
  // A span cut short by the end of the file: as the whole file cut there.
  const Bytes cut(file.begin(), file.end() - 5);
  const PageText cutWhole = TextOf(cut);
  EXPECT_NE(cutWhole.reading.find(U"and ano\n"), std::u32string::npos);
  const FileSpan cutSpan = PageTextSpan(cut.data(), static_cast<uint32_t>(cut.size()));
  EXPECT_EQ(cutSpan.size, itemsAndPool - 5);
  ASSERT_EQ(ReadPageText(parts, cut.data(), 4869, cut.data() + cutSpan.offset, cutSpan.size, DataFolders{}),
            kStatusOk);
  EXPECT_EQ(parts.reading, cutWhole.reading);
  // Items beyond the end of the file: nothing to read.
  EXPECT_EQ(PageTextSpan(file.data(), moved).size, 0u);
}

// The page text in steps from file: the same span, status and text as
// ReadPageText of the whole file; and every text a stretch of one source
// string that ends at the string's NUL, or one cut by the right page edge.
// Returns how many texts it checked so.
size_t CheckSteps(const Bytes& file) {
  const auto size = static_cast<uint32_t>(file.size());
  PageText whole;
  const int16_t status = ReadPageText(whole, file.data(), size, DataFolders{});
  PageTextSources sources;
  FileSpan span{1, 1};
  const int16_t head = DecodePageTextHead(sources, file.data(), std::min<uint32_t>(size, kHeaderSize), size, span);
  PageText parts;
  if (head != kStatusOk) {
    EXPECT_EQ(head, status);
    EXPECT_EQ(ReadPageTextSources(sources, nullptr, 0), kStatusInvalid);
    EXPECT_EQ(ReadPageText(parts, sources, DataFolders{}), kStatusInvalid);
    return 0;
  }
  const FileSpan expected = PageTextSpan(file.data(), size);
  EXPECT_EQ(span.offset, expected.offset);
  EXPECT_EQ(span.size, expected.size);
  const int16_t texts = ReadPageTextSources(sources, span.size ? file.data() + span.offset : nullptr, span.size);
  EXPECT_EQ(ReadPageText(parts, sources, DataFolders{}), status);
  if (texts != kStatusOk) {
    EXPECT_EQ(texts, status);
    return 0;
  }
  EXPECT_EQ(parts.reading, whole.reading);
  EXPECT_EQ(parts.codes, whole.codes);
  // The sources as the page text reads them.
  std::string read;
  for (const char c : sources.bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 1 && b <= 7) continue;
    read.push_back(b >= 8 && b <= 31 ? ' ' : c);
  }
  for (const PageTextItem& t : whole.texts) {
    const std::string codes(TextCodes(whole, t));
    const bool rightCut = t.charX + static_cast<int>(t.charCount) * t.advance >= kPageWidth - 1;
    const bool endsString = read.find(codes + '\0') != std::string::npos;
    EXPECT_TRUE(endsString || (rightCut && read.find(codes) != std::string::npos)) << codes;
  }
  return whole.texts.size();
}

TEST(PageTextSources, EveryTextFromItsStringsInTrickyAndDamagedReports) {
  ReportWriter w;
  w.SetPatientName("DOE, JANE");
  w.SetRightLine(1, "Lab \x03one");
  w.SetLabel(0, LabelSlot{500, 1000, 0, "12"});
  w.SetLabel(1, LabelSlot{500, 1200, 0x04, "9999"});  // hidden, no NUL in the slot
  TraceSlot trace;
  trace.x = 100;
  trace.y = 2000;
  trace.caption1 = w.AddCaption("R CALF");
  trace.caption2 = w.AddCaption("PVR\x05 x");
  w.SetTrace(0, trace);
  trace.y = 2400;
  trace.caption1 = static_cast<int16_t>(4851 - 461 - 60);  // over the offsets at the end of the head record
  trace.caption2 = static_cast<int16_t>(-461 + 250);         // over the trace slots
  w.SetTrace(1, trace);
  w.AddText(100, 500, 0x1C, "occl");
  w.AddText(220, 500, 0x1C, "usion\x02");
  w.AddText(-40, 700, 0x1C, "Xcut on the left");
  w.AddText(2300, 800, 0x1C, "cut on the right");
  w.AddText(100, 900, 0x1C, "tab\x09inside\x07");
  w.AddTextAtOffset(100, 1100, 0x1D, 2);  // inside the first string of the pool
  const Bytes base = w.Build();
  EXPECT_EQ(CheckSteps(base), 12u);
  // Bytes changed at random, most in the head record's texts and slots.
  testing::Random random(7);
  size_t checked = 0;
  for (int n = 0; n < 300; ++n) {
    Bytes damaged = base;
    for (int k = 0, changes = 1 + random.Below(12); k < changes; ++k) {
      const size_t at = random.Below(3) == 0 ? random.Below(static_cast<int>(damaged.size()))
                                             : (random.Below(2) ? 245 + random.Below(700) : 4591 + random.Below(278));
      damaged[at] = static_cast<uint8_t>(random.Below(4) == 0 ? random.Below(8) : random.Next());
    }
    SCOPED_TRACE(n);
    checked += CheckSteps(damaged);
  }
  EXPECT_GT(checked, 100u * 12);  // most still have their texts
  // Refused, and too short.
  Bytes refused = base;
  refused[1] = 9;
  CheckSteps(refused);
  CheckSteps(Bytes(base.begin(), base.begin() + 4000));
}

}  // namespace
}  // namespace pelmora
