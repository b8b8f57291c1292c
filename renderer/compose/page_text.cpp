// SPDX-License-Identifier: Apache-2.0
// The page's text: the report decoded and composed as RenderPage does it,
// into the text list alone, then each text object read back as the
// characters it draws and the cells they fill. No row is rendered.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "compose/context.h"
#include "engine/engine.h"
#include "text/cp437.h"
#include "text/text_object.h"

namespace pelmora {

struct PageTextWork {
  // The render context that composes the texts, kept between calls.
  std::unique_ptr<RenderContext> context;
  std::vector<uint32_t> order;
  std::vector<PageTextItem> texts;
  // The report that DecodePageTextHead and ReadPageTextSources decode, and
  // how far they came.
  enum Step : uint8_t { kNothing, kHeadDecoded, kTextsDecoded };
  ReportHead head;
  DecodeResults decode;
  Step step = kNothing;
};

PageTextScratch::PageTextScratch() = default;
PageTextScratch::~PageTextScratch() = default;
PageTextScratch::PageTextScratch(const PageTextScratch&) {}
PageTextScratch& PageTextScratch::operator=(const PageTextScratch&) { return *this; }
PageTextWork& PageTextScratch::work() {
  if (!work_) work_ = std::make_unique<PageTextWork>();
  return *work_;
}

namespace {

constexpr uint8_t kFaceAdvance[4] = {30, 25, 18, 18};
constexpr int kSpaceWidth = 30;  // a gap between two texts: one space per 30 pixels
constexpr uint8_t kColourCodeEnd = 8;  // bytes 1 to 7 are colour codes

void Clear(PageText& page) {
  page.texts.clear();
  page.lines.clear();
  page.chars.clear();
  page.codes.clear();
  page.runs.clear();
  page.reading.clear();
}

PageTextKind KindOf(const RenderContext& ctx, int32_t index) {
  if (index < ctx.headTextsEnd) return PageTextKind::kHeadText;
  if (index < ctx.labelTextsEnd) return PageTextKind::kLabel;
  if (index < ctx.captionTextsEnd) return PageTextKind::kCaption;
  return PageTextKind::kTextItem;
}

// Appends what text object o draws to page (texts, chars, codes, runs); a
// text that draws no character is left out. The cut at both page edges is
// the one CreateTextObject made: characters [visibleBegin, tailBegin).
void AddDrawnText(PageText& page, const DrawObject& o, PageTextKind kind) {
  const TextData& t = o.text;
  // An element a creator did not fill, no text, a font found nowhere, or a
  // top row the row loop never reaches (it starts a text on its top row only).
  if (!o.rowCallback || !t.text || t.font.end == 0) return;
  if (o.startRow < 0 || o.startRow >= kPageHeight) return;
  uint8_t colour = (t.flags >> 2) & 7;
  for (uint32_t i = 0; i < t.visibleBegin; ++i) {
    if (t.text[i] < kColourCodeEnd) colour = t.text[i];
  }
  PageTextItem item{};
  item.kind = kind;
  item.flags = t.flags;
  item.face = t.flags & 3;
  item.advance = kFaceAdvance[item.face];
  item.bold = (t.flags & kTextBold) != 0;
  item.underline = (t.flags & kTextUnderline) != 0;
  item.firstChar = static_cast<uint32_t>(page.chars.size());
  item.firstRun = static_cast<uint32_t>(page.runs.size());
  // Room for every byte up to the cut; colour codes take none of it.
  const uint32_t most = t.tailBegin > t.visibleBegin ? t.tailBegin - t.visibleBegin : 0;
  page.chars.resize(item.firstChar + most);
  page.codes.resize(item.firstChar + most);
  char32_t* const chars = page.chars.data() + item.firstChar;
  char* const codes = page.codes.data() + item.firstChar;
  // The bytes drawn, colour codes left out, and a run wherever the colour
  // of the characters changes; then their characters.
  uint32_t count = 0, runFirst = 0;
  uint8_t runColour = colour;
  for (const uint8_t *p = t.text + t.visibleBegin, *end = t.text + t.tailBegin; p < end; ++p) {
    const uint8_t b = *p;
    if (b < kColourCodeEnd) {
      colour = b;
      continue;
    }
    if (colour != runColour) {
      if (count > runFirst) page.runs.push_back(PageTextRun{runFirst, count - runFirst, runColour});
      runFirst = count;
      runColour = colour;
    }
    codes[count++] = static_cast<char>(b < 32 ? uint8_t{' '} : b);  // bytes 8 to 31 draw as blanks
  }
  if (count > runFirst) page.runs.push_back(PageTextRun{runFirst, count - runFirst, runColour});
  for (uint32_t i = 0; i < count; ++i) chars[i] = kCp437Unicode[static_cast<uint8_t>(codes[i])];
  item.runCount = static_cast<uint32_t>(page.runs.size()) - item.firstRun;
  page.chars.resize(item.firstChar + count);
  page.codes.resize(item.firstChar + count);
  item.charCount = static_cast<uint32_t>(page.chars.size()) - item.firstChar;
  if (item.charCount == 0) {  // colour codes only, or nothing left on the page
    page.runs.resize(item.firstRun);
    return;
  }
  item.charX = t.visiblePen;
  const int left = t.visiblePen;
  const int right = left + static_cast<int>(item.charCount) * item.advance;
  item.x = static_cast<int16_t>(std::max(left, 0));
  item.width = static_cast<int16_t>(std::min(right, kPageWidth) - item.x);
  item.top = o.startRow;
  item.height = static_cast<int16_t>(std::min(kDrawnGlyphRows, kPageHeight - o.startRow));
  page.texts.push_back(item);
}

// Whether two row ranges overlap by more than half of the shorter one.
bool SameLine(const PageTextItem& a, const PageTextItem& b) {
  const int overlap = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
  return 2 * overlap > std::min(a.height, b.height);
}

// The spaces that stand for the gap from text a to text b on one line.
int GapSpaces(const PageTextItem& a, const PageTextItem& b) {
  const int gap = b.x - (a.x + a.width);
  if (gap == 0) return 0;  // touching texts read as one
  if (gap < 0) return 1;   // overlapping ones are still two
  return std::max(1, (gap + kSpaceWidth / 2) / kSpaceWidth);
}

// Puts the texts of page (in creation order) into reading order and makes
// the lines and the reading.
void ArrangeReadingOrder(PageText& page) {
  PageTextWork& work = page.scratch.work();
  const size_t n = page.texts.size();
  std::vector<uint32_t>& order = work.order;
  order.resize(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  const std::vector<PageTextItem>& texts = page.texts;
  // By top row, texts on one row in creation order (a sort that needs no
  // buffer, as a stable one would).
  std::sort(order.begin(), order.end(), [&texts](uint32_t a, uint32_t b) {
    return texts[a].top != texts[b].top ? texts[a].top < texts[b].top : a < b;
  });
  // Lines: each text joins the line whose first (topmost) text it shares
  // more than half its rows with; within a line, left to right.
  std::vector<PageTextLine>& lines = page.lines;
  lines.clear();
  for (size_t k = 0; k < n;) {
    const PageTextItem& anchor = texts[order[k]];
    size_t end = k + 1;
    while (end < n && SameLine(anchor, texts[order[end]])) ++end;
    // Left to right; at one column in the order above.
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(k), order.begin() + static_cast<std::ptrdiff_t>(end),
              [&texts](uint32_t a, uint32_t b) {
                if (texts[a].charX != texts[b].charX) return texts[a].charX < texts[b].charX;
                return texts[a].top != texts[b].top ? texts[a].top < texts[b].top : a < b;
              });
    PageTextLine line{};
    line.firstText = static_cast<uint32_t>(k);
    line.textCount = static_cast<uint32_t>(end - k);
    lines.push_back(line);
    k = end;
  }
  // The texts in order, built in the work buffer and swapped in (both keep
  // their memory); their characters and runs stay where they were made.
  std::vector<PageTextItem>& sorted = work.texts;
  sorted.clear();
  std::u32string& reading = page.reading;
  reading.clear();
  reading.reserve(page.chars.size() + 2 * n + lines.size());
  for (uint32_t l = 0; l < lines.size(); ++l) {
    PageTextLine& line = lines[l];
    line.readingOffset = static_cast<uint32_t>(reading.size());
    line.top = INT16_MAX;
    line.bottom = INT16_MIN;
    for (uint32_t k = line.firstText; k < line.firstText + line.textCount; ++k) {
      PageTextItem item = texts[order[k]];
      if (k > line.firstText) reading.append(static_cast<size_t>(GapSpaces(sorted.back(), item)), U' ');
      item.readingOffset = static_cast<uint32_t>(reading.size());
      reading.append(page.chars, item.firstChar, item.charCount);
      item.line = l;
      line.top = std::min(line.top, item.top);
      line.bottom = std::max<int16_t>(line.bottom, static_cast<int16_t>(item.top + item.height - 1));
      sorted.push_back(item);
    }
    line.readingLength = static_cast<uint32_t>(reading.size()) - line.readingOffset;
    reading.push_back(U'\n');
  }
  page.texts.swap(sorted);
}

void CollectTexts(RenderContext& ctx, PageText& page) {
  const ObjectList& list = ctx.lists[kTextList];
  for (int32_t i = 0; i < list.count; ++i) AddDrawnText(page, list.items[i], KindOf(ctx, i));
}

// Composes the texts of the report decoded into ctx.head and ctx.decode
// into the text list and reads them back into page (creation order).
// Throws std::bad_alloc.
int16_t ComposeDecodedTexts(RenderContext& ctx, PageText& page, const DataFolders& folders) {
  UseDataFolders(ctx, folders);
  // Composition reads the report again only for line records, which the
  // texts do not need: its stream is the head record alone.
  ctx.report = MakeStream(ctx.head.raw, kHeaderSize);
  LoadFonts(ctx.texts, ctx.store);
  ObjectList& texts = ctx.lists[kTextList];
  texts = ObjectList{NewObjectList(ctx.decode.textCount), ctx.decode.textCount, 0, 0, nullptr};
  if (!texts.items) throw std::bad_alloc();
  ComposePage(ctx);
  CollectTexts(ctx, page);
  return kStatusOk;
}

// The page text of a report that decode (returning false for a refusal)
// decodes into the render context kept in page.
template <class Decode>
int16_t ReadTexts(PageText& page, const DataFolders& folders, Decode&& decode) {
  Clear(page);
  int16_t status = kStatusInvalid;
  RenderContext* ctx = nullptr;
  try {
    std::unique_ptr<RenderContext>& kept = page.scratch.work().context;
    if (!kept) kept = std::make_unique<RenderContext>();
    ctx = kept.get();
    ctx->texts.cutOnly = true;
    // What the last report left: the pool's summaries belong to its pool.
    ctx->texts.poolCodeRuns.clear();
    ctx->texts.poolTails.clear();
    ctx->texts.poolTailIndex.clear();
    if (decode(*ctx)) status = ComposeDecodedTexts(*ctx, page, folders);
    if (status == kStatusOk) ArrangeReadingOrder(page);
  } catch (const std::bad_alloc&) {
    status = kStatusInvalid;
  }
  if (ctx) ReleaseRender(*ctx);
  if (status != kStatusOk) Clear(page);
  return status;
}

// The page text from the head record and the items stream (the whole file
// or the text span).
int16_t ReadTexts(PageText& page, const uint8_t* head, ByteStream items, bool wholeFile, const DataFolders& folders) {
  return ReadTexts(page, folders, [&](RenderContext& ctx) {
    std::memcpy(ctx.head.raw, head, kHeaderSize);
    return DecodeReportTexts(items, wholeFile, ctx.head, ctx.decode);
  });
}

// The span of a file of fileSize bytes that the page text of the decoded
// head record h reads.
FileSpan SpanOf(const ReportHead& h, uint32_t fileSize) {
  if (fileSize < kHeaderSize) return FileSpan{0, 0};
  const uint32_t offset = h.textItemsOffset;
  if (offset >= fileSize) return FileSpan{offset, 0};
  const uint64_t size = std::min<uint64_t>(TextItemsSpanSize(h), fileSize - offset);
  return FileSpan{offset, static_cast<uint32_t>(size)};
}

}  // namespace

FileSpan PageTextSpan(const uint8_t* head, uint32_t fileSize) {
  if (!head || fileSize < kHeaderSize) return FileSpan{0, 0};
  // The offsets are read as the decoder reads them: after the head texts
  // and captions were sanitised in place, which may change them.
  auto copy = std::make_unique<ReportHead>();
  std::memcpy(copy->raw, head, kHeaderSize);
  DecodeResults counts{};
  if (!DecodeHead(*copy, counts)) return FileSpan{0, 0};
  return SpanOf(*copy, fileSize);
}

int16_t ReadPageText(PageText& page, const uint8_t* head, uint32_t headSize, const uint8_t* span, uint32_t spanSize,
                     const DataFolders& folders) {
  if (!head || headSize < kHeaderSize) {
    Clear(page);
    return kStatusTooShort;
  }
  return ReadTexts(page, head, MakeStream(span, span ? spanSize : 0), false, folders);
}

int16_t ReadPageText(PageText& page, const uint8_t* fileBytes, uint32_t fileSize, const DataFolders& folders) {
  if (!fileBytes) fileSize = 0;
  if (fileSize < kHeaderSize) {
    Clear(page);
    return kStatusTooShort;
  }
  return ReadTexts(page, fileBytes, MakeStream(fileBytes, fileSize), true, folders);
}

int16_t ReadPageText(PageText& page, const uint8_t* fileBytes, uint32_t fileSize) {
  return ReadPageText(page, fileBytes, fileSize, DefaultDataFolders());
}

int16_t DecodePageTextHead(PageTextSources& sources, const uint8_t* head, uint32_t headSize, uint32_t fileSize,
                           FileSpan& span) {
  sources.bytes.clear();
  span = FileSpan{0, 0};
  if (!head || headSize < kHeaderSize) return kStatusTooShort;
  try {
    PageTextWork& work = sources.scratch.work();
    work.step = PageTextWork::kNothing;
    std::memcpy(work.head.raw, head, kHeaderSize);
    if (!DecodeHead(work.head, work.decode)) return kStatusInvalid;
    work.step = PageTextWork::kHeadDecoded;
    span = SpanOf(work.head, fileSize);
  } catch (const std::bad_alloc&) {
    return kStatusInvalid;
  }
  return kStatusOk;
}

int16_t ReadPageTextSources(PageTextSources& sources, const uint8_t* span, uint32_t spanSize) {
  std::string& out = sources.bytes;
  out.clear();
  try {
    PageTextWork& work = sources.scratch.work();
    if (work.step != PageTextWork::kHeadDecoded) return kStatusInvalid;
    work.step = PageTextWork::kNothing;
    const ReportHead& h = work.head;
    ByteStream items = MakeStream(span, span ? spanSize : 0);
    if (!DecodeReportTextItems(items, false, h, work.decode)) return kStatusInvalid;
    work.step = PageTextWork::kTextsDecoded;
    // A string of at most `most` bytes, or what stands before its NUL.
    const auto add = [&out](const uint8_t* text, size_t most) {
      const void* nul = std::memchr(text, 0, most);
      const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - text) : most;
      out.append(reinterpret_cast<const char*>(text), n);
      out.push_back('\0');
    };
    // Every source of ComposePage's texts, drawn or not: the head captions
    // and fields, the label slots, both captions of every trace slot, the pool.
    for (const uint8_t* caption : {kNameCaption, kIdCaption, kDateCaption})
      add(caption, std::strlen(reinterpret_cast<const char*>(caption)));
    for (const uint32_t field : {kPatientNameOffset, kPatientIdOffset, kExamDateOffset, kLeftLine4Offset,
                                 kRightLine1Offset, kRightLine2Offset, kRightLine3Offset, kRightLine4Offset})
      add(h.raw + field, kHeaderSize - field);
    for (uint32_t k = 0; k < kLabelSlots; ++k)
      add(h.raw + kLabelItemsOffset + kLabelItemSize * k + kLabelTextField, sizeof(LabelItem::text));
    for (uint32_t k = 0; k < kTraceSlots; ++k) {
      const TraceItem trace = TraceSlotAt(h, k);
      for (const int16_t offset : {trace.caption1, trace.caption2}) {
        const uint8_t* text = CaptionText(h, offset);
        const bool inHead =
            !std::less<const uint8_t*>()(text, h.raw) && std::less<const uint8_t*>()(text, h.raw + kHeaderSize);
        add(text, inHead ? kHeaderSize - static_cast<size_t>(text - h.raw) : 1);
      }
    }
    const DecodeResults& d = work.decode;
    // The pool ends with a NUL; a text item is a stretch of it up to one.
    if (d.hasPool) out.append(reinterpret_cast<const char*>(d.pool.data()), d.pool.size());
  } catch (const std::bad_alloc&) {
    out.clear();
    return kStatusInvalid;
  }
  return kStatusOk;
}

int16_t ReadPageText(PageText& page, PageTextSources& sources, const DataFolders& folders) {
  PageTextWork* work = nullptr;
  try {
    work = &sources.scratch.work();
  } catch (const std::bad_alloc&) {
    Clear(page);
    return kStatusInvalid;
  }
  if (work->step != PageTextWork::kTextsDecoded) {
    Clear(page);
    return kStatusInvalid;
  }
  return ReadTexts(page, folders, [work](RenderContext& ctx) {
    ctx.head = work->head;
    ctx.decode = work->decode;
    return true;
  });
}

std::u32string_view TextChars(const PageText& page, const PageTextItem& text) {
  if (text.firstChar > page.chars.size()) return {};
  return std::u32string_view(page.chars).substr(text.firstChar, text.charCount);
}

std::string_view TextCodes(const PageText& page, const PageTextItem& text) {
  if (text.firstChar > page.codes.size()) return {};
  return std::string_view(page.codes).substr(text.firstChar, text.charCount);
}

std::span<const PageTextRun> TextRuns(const PageText& page, const PageTextItem& text) {
  if (text.firstRun > page.runs.size()) return {};
  const size_t count = std::min<size_t>(text.runCount, page.runs.size() - text.firstRun);
  return std::span<const PageTextRun>(page.runs).subspan(text.firstRun, count);
}

std::vector<PageRect> ReadingRects(const PageText& page, uint32_t begin, uint32_t end) {
  std::vector<PageRect> rects;
  // Texts are in reading order, so their reading offsets grow.
  auto it = std::partition_point(page.texts.begin(), page.texts.end(), [begin](const PageTextItem& t) {
    return t.readingOffset + t.charCount <= begin;
  });
  for (; it != page.texts.end() && it->readingOffset < end; ++it) {
    const PageTextItem& t = *it;
    const uint32_t a = std::max(begin, t.readingOffset) - t.readingOffset;
    const uint32_t b = std::min(end, t.readingOffset + t.charCount) - t.readingOffset;
    if (a >= b) continue;
    const int left = std::max<int>(t.charX + static_cast<int>(a) * t.advance, 0);
    const int right = std::min<int>(t.charX + static_cast<int>(b) * t.advance, kPageWidth);
    rects.push_back(PageRect{static_cast<int16_t>(left), t.top, static_cast<int16_t>(right - left), t.height});
  }
  return rects;
}

std::string PageTextUtf8(const PageText& page, const std::vector<bool>* selected) {
  if (!selected) return ToUtf8(page.reading);
  std::u32string out;
  for (const PageTextLine& line : page.lines) {
    const PageTextItem* previous = nullptr;
    for (uint32_t k = line.firstText; k < line.firstText + line.textCount && k < page.texts.size(); ++k) {
      if (k >= selected->size() || !(*selected)[k]) continue;
      const PageTextItem& t = page.texts[k];
      if (previous) out.append(static_cast<size_t>(GapSpaces(*previous, t)), U' ');
      out.append(TextChars(page, t));
      previous = &t;
    }
    if (previous) out.push_back(U'\n');
  }
  return ToUtf8(out);
}

std::string ToUtf8(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace pelmora
