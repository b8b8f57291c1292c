// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "report/decoded_report.h"
#include "report/byte_stream.h"
#include "report/records.h"
#include "support/random.h"
#include "support/report_writer.h"

namespace pelmora {
namespace {

using testing::ReportWriter;
using Bytes = std::vector<uint8_t>;

// What decoding reads and writes.
struct DecodeState {
  ByteStream report;
  ReportHead head;
  DecodeResults decode;
};

// Owns the bytes together with the state decoded from them. The stream in ctx points into file's
// buffer, so file must stay unchanged for as long as the stream is used.
struct Decoded {
  Bytes file;
  // make_unique value-initialises the state. DecodeReport resets its counts but not
  // hasSpectralBlock, so a spectral block counts as absent only because a new state starts with
  // false.
  std::unique_ptr<DecodeState> ctx = std::make_unique<DecodeState>();
  bool ok = false;

  // The head record has to be loaded first, because DecodeReport takes the signature and all fixed
  // fields from head.raw and uses the stream only for what the offsets point to. A file shorter
  // than kHeaderSize would leave the rest of raw zero.
  explicit Decoded(Bytes bytes) : file(std::move(bytes)) {
    ctx->report = MakeStream(file.data(), static_cast<uint32_t>(file.size()));
    ReadBytes(ctx->report, ctx->head.raw, kHeaderSize);
    ok = DecodeReport(ctx->report, ctx->head, ctx->decode);
  }
  const DecodeResults& d() const { return ctx->decode; }
  // Reads up to the first NUL, so it depends on decoding having ended the field with one.
  std::string HeadText(uint32_t offset) const { return reinterpret_cast<const char*>(ctx->head.raw + offset); }
  // An offset equal to poolSize is still readable here, because the pool is allocated one byte
  // longer and that byte stays NUL.
  std::string PoolText(int32_t offset) const { return reinterpret_cast<const char*>(d().pool.data() + offset); }
};

// An 8-byte chunk head appended at the end; returns its offset.
uint32_t AddChunk(Bytes& b, uint8_t type, int16_t count, uint32_t next) {
  // An offset is kept instead of a pointer, since later appends can reallocate the vector and
  // callers patch the next field at offset + 4 afterwards.
  const auto at = static_cast<uint32_t>(b.size());
  b.resize(at + kChunkHeadSize, 0);
  b[at] = type;
  ReportWriter::PutI16(b, at + 2, count);
  ReportWriter::PutU32(b, at + 4, next);
  return at;
}

// A horizontal line record of the given style.
void AddLineRecord(Bytes& b, uint8_t style) {
  // The eight 16-bit fields fill bytes 0 to 15, which puts the style at byte 16; the resize zeroes
  // whatever else the record holds.
  const size_t at = b.size();
  b.resize(at + kLineRecordSize, 0);
  const int16_t fields[8] = {100, 500, 300, 500, 0, 0, 2399, 3149};
  for (int i = 0; i < 8; ++i) ReportWriter::PutI16(b, at + 2 * i, fields[i]);
  b[at + 16] = style;
}

// A type 1 chunk whose records follow its head; returns the chunk's offset.
uint32_t AddLineChunk(Bytes& b, const std::vector<uint8_t>& styles) {
  // The next field is first written as 0 and patched once the records are in place. The decoder
  // finds the first record by going back count * kLineRecordSize from next, so next must be the
  // offset just past the last record. If nothing is appended later, that is also the end of the
  // file, where reading another chunk head fails and the chain stops.
  const uint32_t at = AddChunk(b, 1, static_cast<int16_t>(styles.size()), 0);
  for (uint8_t s : styles) AddLineRecord(b, s);
  ReportWriter::PutU32(b, at + 4, static_cast<uint32_t>(b.size()));
  return at;
}

void SetChain(Bytes& b, uint32_t offset) { ReportWriter::PutU32(b, kChunkChainOffsetField, offset); }

TEST(SanitizeText, CleansAndTerminates) {
  struct Case {
    std::string in;
    uint32_t size;
    std::string out;  // all size bytes
  };
  // The explicit lengths keep the embedded NULs in the strings. The literals are split after a hex
  // escape because "\x05B" would be read as the single byte 0x5B.
  const Case cases[] = {
      {std::string("A\x05" "B\0\0", 5), 5, std::string("A\x05" "B\0\0", 5)},    // colour code kept
      {std::string("A\x09" "B\0\0", 5), 5, std::string("A B\0\0", 5)},           // 8..31 become blanks
      {std::string("\x08\x1F\x7F\xFF\x01", 5), 5, std::string("  \x7F\xFF\0", 5)},  // no NUL: last byte NUL
      {std::string("AB\0\x09\x09", 5), 5, std::string("AB\0\x09\x09", 5)},       // nothing after the NUL
      {std::string("ABC", 3), 0, std::string("ABC", 3)},                         // size 0 changes nothing
      {std::string("\x09", 1), 1, std::string("\0", 1)},
  };
  // The whole string is compared, not just the text up to its NUL, so a change to bytes behind the
  // terminator would show.
  for (const Case& c : cases) {
    std::string text = c.in;
    SanitizeText(reinterpret_cast<uint8_t*>(text.data()), c.size);
    EXPECT_EQ(text, c.out) << "size " << c.size;
  }
}

// Long texts, NULs anywhere: as the byte-by-byte rule makes them.
TEST(SanitizeText, LongTextsAsByteByByte) {
  testing::Random random(5);
  for (int n = 0; n < 2000; ++n) {
    std::string text(static_cast<size_t>(random.Below(80)), '\0');
    for (char& c : text) c = static_cast<char>(random.Below(4) == 0 ? random.Below(40) : 32 + random.Below(224));
    const auto size = static_cast<uint32_t>(text.empty() ? 0 : random.Below(static_cast<int>(text.size()) + 1));
    std::string want = text;
    uint32_t i = 0;
    for (; i < size && want[i] != 0; ++i) {
      if (want[i] >= 8 && want[i] <= 31) want[i] = ' ';
    }
    if (size > 0 && i == size) want[size - 1] = 0;
    SanitizeText(reinterpret_cast<uint8_t*>(text.data()), size);
    ASSERT_EQ(text, want) << n;
  }
}

TEST(DecodeReport, Signature) {
  struct Case {
    uint8_t b0, b1;
    bool ok;
  };
  // Each of the two bytes is wrong on its own at least once, so both comparisons are exercised
  // separately.
  for (const Case& c : {Case{0xFE, 1, true}, Case{0xFF, 1, false}, Case{0xFE, 0, false}, Case{0xFE, 2, false},
                        Case{0, 0, false}}) {
    ReportWriter w;
    w.head()[0] = c.b0;
    w.head()[1] = c.b1;
    Decoded r(w.Build());
    EXPECT_EQ(r.ok, c.ok) << std::hex << int{c.b0} << " " << int{c.b1};
  }
  // The smallest report: only the head record, all offsets and counts 0.
  Decoded minimal(ReportWriter().Build());
  ASSERT_EQ(minimal.file.size(), kHeaderSize);
  EXPECT_TRUE(minimal.ok);
  EXPECT_EQ(minimal.d().pictureCount, 1);  // the logo
  EXPECT_EQ(minimal.d().textCount, 0);
  EXPECT_EQ(minimal.d().strokeCount, 0);
}

TEST(DecodeReport, HeadTextsAreSanitisedAndCounted) {
  ReportWriter w;
  w.SetPatientName("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");  // 30 bytes, no NUL
  w.SetPatientId("A\x05" "B");
  w.SetExamDate("A\x09" "B");
  w.SetRightLine(2, "x");
  Decoded r(w.Build());
  ASSERT_TRUE(r.ok);
  // The name fills its field, so the terminator replaces the last character: 30 bytes in, 29
  // characters out, without the final 3.
  EXPECT_EQ(r.HeadText(kPatientNameOffset), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
  EXPECT_EQ(r.HeadText(kPatientIdOffset), "A\x05" "B");
  EXPECT_EQ(r.HeadText(kExamDateOffset), "A B");
  // Name, id and date each draw a caption and a value, which makes two objects; a right line draws
  // one.
  EXPECT_EQ(r.d().textCount, 2 + 2 + 2 + 1);

  ReportWriter all;
  for (int n = 1; n <= 4; ++n) all.SetRightLine(n, "r");
  all.SetPatientName("n");
  all.SetPatientId("i");
  all.SetExamDate("d");
  all.SetLeftLine4("l");
  EXPECT_EQ(Decoded(all.Build()).d().textCount, 11);
}

TEST(DecodeReport, LabelSlots) {
  struct Case {
    testing::LabelSlot slot;
    int texts, frames;
    int16_t x, y;
    uint8_t flags;
    std::string text;
  };
  const Case cases[] = {
      {{0, 0, 0x01, "12"}, 0, 0, 0, 0, 0x01, "12"},  // empty slot, even with flags
      {{0, 10, 0, "12"}, 1, 0, 0, 10, 0, "12"},
      {{500, 1000, 0x01, "1234"}, 1, 1, 500, 1000, 0x01, "1234"},
      {{5, 5, 0x05, "1"}, 0, 0, 5, 5, 0x05, "1"},  // hidden
      {{5, 5, 0xF9, ""}, 1, 1, 5, 5, 0x01, ""},    // only bits 0 to 2 remain
      {{2400, 3150, 0, "12345"}, 1, 0, 0, 200, 0, "1234"},
      {{-3, -1, 0, "a\x10" "b"}, 1, 0, -3, -1, 0, "a b"},
  };
  for (const Case& c : cases) {
    ReportWriter w;
    w.SetLabel(7, c.slot);
    Decoded r(w.Build());
    ASSERT_TRUE(r.ok);
    const LabelItem l = LabelSlotAt(r.ctx->head, 7);  // normalised in place
    EXPECT_EQ(r.d().textCount, c.texts) << c.slot.x << "," << c.slot.y;
    EXPECT_EQ(r.d().frameCount, c.frames) << c.slot.x << "," << c.slot.y;
    EXPECT_EQ(l.x, c.x);
    EXPECT_EQ(l.y, c.y);
    EXPECT_EQ(l.flags, c.flags);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.text)), c.text);
  }
}

TEST(DecodeReport, TraceSlots) {
  struct Case {
    int16_t x, y, firstSample, sampleCount;
    bool ok;
    int16_t count;  // sample count after decoding
    int16_t normX, normY;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true, 2, 0, 0},
      {0, 0, 4, 2, false, 0, 0, 0},  // an empty slot is validated too
      {200, 1000, 2952, 8, true, 8, 200, 1000},
      {200, 1000, 2952, 100, true, 100, 200, 1000},  // drawn up to the last sample index only
      {200, 1000, 0, 3000, true, 3000, 200, 1000},
      {200, 1000, 8, -5, true, 2, 200, 1000},
      {200, 1000, 2953, 8, false, 0, 0, 0},
      {200, 1000, 2960, 8, false, 0, 0, 0},
      {200, 1000, -8, 8, false, 0, 0, 0},
      {2400, 3150, 16, 10, true, 10, 0, 200},
      {-1, -1, 16, 10, true, 10, -1, -1},
  };
  for (const Case& c : cases) {
    ReportWriter w;
    w.SetTrace(11, {c.x, c.y, c.firstSample, c.sampleCount});
    Decoded r(w.Build());
    ASSERT_EQ(r.ok, c.ok) << c.x << "," << c.y << " first " << c.firstSample;
    if (!c.ok) continue;
    const TraceItem t = TraceSlotAt(r.ctx->head, 11);  // normalised in place
    EXPECT_EQ(t.sampleCount, c.count) << "first " << c.firstSample << " count " << c.sampleCount;
    EXPECT_EQ(t.x, c.normX);
    EXPECT_EQ(t.y, c.normY);
    const bool used = c.x != 0 || c.y != 0;
    EXPECT_EQ(r.d().traceCount, used ? 1 : 0);
    EXPECT_EQ(r.d().textCount, used ? 2 : 0);
  }
}

TEST(DecodeReport, CaptionsOutsideTheHeadRecordAreLeftAlone) {
  // 133 bytes of control characters wherever a caption might start; only a
  // caption that lies wholly inside the head record is sanitised.
  struct Case {
    int16_t offset;
    bool sanitised;
  };
  // Captions start at 461 + offset and take 133 bytes. Offset 4275 covers bytes 4736 to 4868 and
  // just fits, while 4276 needs one byte more. At the other end -461 starts at byte 0, and -462
  // would start before the head record.
  for (const Case& c : {Case{0, true}, Case{4275, true}, Case{4276, false}, Case{-461, true}, Case{-462, false},
                        Case{32767, false}, Case{-32768, false}}) {
    ReportWriter w;
    const int32_t start = 461 + c.offset;
    // The fill starts at byte 2 at the earliest, because overwriting the signature or version
    // would refuse the report before any caption is looked at.
    for (int32_t i = std::max(start, 2); i < std::min<int32_t>(start + 133, kHeaderSize); ++i) w.head()[i] = 0x09;
    // Set after the fill, so that the trace record stays intact wherever the two overlap. Both
    // captions use the same offset.
    w.SetTrace(0, {10, 10, 0, 2, 0, 0, -1, -1, c.offset, c.offset});
    Decoded r(w.Build());
    ASSERT_TRUE(r.ok) << c.offset;
    EXPECT_EQ(CaptionFits(c.offset), c.sanitised) << c.offset;
    // Starts outside the head record have no byte to look at, and starts at bytes 0 and 1 were not
    // filled; for those only the CaptionFits result is checked.
    if (start >= 2 && start < static_cast<int32_t>(kHeaderSize)) {
      EXPECT_EQ(r.ctx->head.raw[start], c.sanitised ? ' ' : 0x09) << c.offset;
    }
  }
}

TEST(DecodeReport, TextItemsAndPool) {
  {
    ReportWriter w;
    w.AddText(10, 20, 0x9C, "abc");
    w.AddText(2400, 3150, 0x1C, "a\x0A" "b");
    Decoded r(w.Build());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.d().textItemCount, 2);
    ASSERT_EQ(r.d().textItems.size(), 3u);  // and a zero one after them
    EXPECT_EQ(r.d().textCount, 2);
    // The pool size is the distance from the text items to the picture items less 7 bytes per
    // item, here two texts of three characters and a NUL each.
    EXPECT_EQ(r.d().poolSize, 4 + 4);
    EXPECT_EQ(r.d().textItems[0].flags, 0x1C);  // bit 7 cleared
    EXPECT_EQ(r.d().textItems[1].x, 0);
    EXPECT_EQ(r.d().textItems[1].y, 200);
    EXPECT_EQ(r.PoolText(r.d().textItems[1].textOffset), "a b");
  }
  {
    // Items share one text without a NUL, in any order.
    ReportWriter w;
    const std::string pool = "AB\x09" "CD\x10" "EF";
    w.pool().assign(pool.begin(), pool.end());
    // Offset 4 comes first and cleans bytes 4 to 7, where the final F becomes the NUL. Offset 0
    // then cleans the part before it and stops at that NUL, offset 6 starts in bytes already
    // marked clean, and 8 equals the pool size and reads the spare NUL.
    for (int16_t offset : {4, 0, 6, 8, 4}) w.AddTextAtOffset(0, 0, 0x1C, offset);
    Decoded r(w.Build());
    ASSERT_TRUE(r.ok);
    const char* expected[] = {"D E", "AB CD E", "E", "", "D E"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.PoolText(r.d().textItems[i].textOffset), expected[i]) << i;
  }
  // Offsets against the pool of 4 bytes "abc\0".
  struct Case {
    int16_t offset;
    bool ok;
    std::string text;
  };
  // An offset equal to the pool size is accepted as an empty text and one more refuses the report.
  // Negative offsets are redirected to the pool size, so they give an empty text too.
  for (const Case& c : {Case{0, true, "abc"}, Case{2, true, "c"}, Case{4, true, ""}, Case{5, false, ""},
                        Case{-1, true, ""}, Case{-32768, true, ""}}) {
    ReportWriter w;
    w.AddText(10, 20, 0x1C, "abc");
    w.AddTextAtOffset(10, 80, 0x1C, c.offset);
    Decoded r(w.Build());
    ASSERT_EQ(r.ok, c.ok) << c.offset;
    if (c.ok) {
      EXPECT_EQ(r.PoolText(r.d().textItems[1].textOffset), c.text) << c.offset;
    }
  }
}

TEST(DecodeReport, PoolLimits) {
  {
    // Items and pool end at byte 30000 after the items' offset.
    ReportWriter w;
    w.AddText(0, 0, 0x1C, "first");
    w.AddText(0, 50, 0x1C, std::string(40000, 'x'));
    Decoded r(w.Build());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.d().poolSize, 30000 - 14);
    // The pool keeps 30000 - 14 = 29986 bytes. "first" and its NUL take 6, which leaves 29980 for
    // the second text, and the last of those becomes its NUL.
    EXPECT_EQ(r.PoolText(r.d().textItems[1].textOffset).size(), 30000u - 14 - 6 - 1);
  }
  {
    // Picture items begin before the text items end: no pool, offsets of 0 or
    // more fail.
    ReportWriter w;
    w.AddText(0, 0, 0x1C, "abc");
    // With the items directly after the head record the span is 3 bytes, so the pool size is 3 - 7
    // = -4. Offset 0 is greater than that, which refuses the report.
    w.pictureItemsOffset = kHeaderSize + 3;
    EXPECT_FALSE(Decoded(w.Build()).ok);
    w.pictureItemsOffset = kHeaderSize - 100;
    EXPECT_FALSE(Decoded(w.Build()).ok);
  }
  {
    // A negative count is no items; the pool is one NUL byte.
    ReportWriter w;
    w.AddText(0, 0, 0x1C, "abc");
    // The count is raised to 0 before it is added to textCount, so a negative value cannot lower
    // the total.
    w.textItemCount = -4;
    Decoded r(w.Build());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.d().textItemCount, 0);
    EXPECT_EQ(r.d().textCount, 0);
    EXPECT_EQ(r.d().poolSize, 1);
  }
  {
    // Items past the end of the file read as zeros: empty texts at (0, 0).
    ReportWriter w;
    // The stream position lies past the end, so both reads return 0 bytes and the item and pool
    // buffers keep their zero fill. The pool size still follows from the offsets alone, 100 - 3 *
    // 7 = 79.
    w.textItemsOffset = 0x7FFFFFF0u;
    w.textItemCount = 3;
    w.pictureItemsOffset = 0x7FFFFFF0u + 100;
    Decoded r(w.Build());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.d().textItemCount, 3);
    EXPECT_EQ(r.d().poolSize, 100 - 21);
    EXPECT_EQ(r.d().textItems[2].textOffset, 0);
    EXPECT_EQ(r.PoolText(0), "");
  }
}

TEST(DecodeReport, PictureItems) {
  testing::PictureSpec p;
  // A position may be at most 2399 by 3149, but sizes and skips may equal the full page, 2400 by
  // 3150. That is why x 2400 is reset while leftSkip 2400 is kept. Negative values pass unchanged,
  // as visibleWidth shows.
  p.x = 2400;
  p.y = 3150;
  p.name = "ABCDEFGHIJKLMN";  // 13 bytes kept, the last becomes NUL
  p.width = 2401;
  p.height = 3151;
  p.leftSkip = 2400;
  p.topSkip = 3150;
  p.visibleWidth = -5;
  p.visibleRows = 3151;
  ReportWriter w;
  w.AddPicture(p);
  testing::PictureSpec mirrored;
  mirrored.x = 1000;
  mirrored.visibleWidth = 900;
  mirrored.mirrorMode = 1;
  mirrored.mirrorGap = 100;
  w.AddPicture(mirrored);
  // One unit more gives 1000 - 900 - 101 = -1, and the mirroring is switched off while the picture
  // itself remains.
  mirrored.mirrorGap = 101;
  w.AddPicture(mirrored);
  Bytes file = w.Build();
  // With no text items the first picture record starts right after the head record, and its bytes
  // 4 to 7 are the reserved field.
  file[kHeaderSize + 4] = 0xAB;  // reserved
  Decoded r(file);
  ASSERT_TRUE(r.ok);
  // The header logo is counted ahead of the three items.
  EXPECT_EQ(r.d().pictureCount, 4);
  ASSERT_EQ(r.d().pictureItemCount, 3);
  const PictureItem& a = r.d().pictureItems[0];
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 200);
  EXPECT_EQ(a.reserved, 0u);
  EXPECT_STREQ(a.name, "ABCDEFGHIJKL");
  EXPECT_EQ(a.width, 0);
  EXPECT_EQ(a.height, 0);
  EXPECT_EQ(a.leftSkip, 2400);
  EXPECT_EQ(a.topSkip, 3150);
  EXPECT_EQ(a.visibleWidth, -5);
  EXPECT_EQ(a.visibleRows, 0);
  EXPECT_EQ(r.d().pictureItems[1].mirrorMode, 1);  // 1000 - 900 - 100 = 0
  EXPECT_EQ(r.d().pictureItems[2].mirrorMode, 0);  // would reach left of the page

  ReportWriter negative;
  negative.AddPicture(p);
  negative.pictureItemCount = -1;
  Decoded n(negative.Build());
  EXPECT_EQ(n.d().pictureCount, 1);
  EXPECT_EQ(n.d().pictureItemCount, 0);
}

TEST(DecodeReport, ChunkChain) {
  struct Case {
    const char* name;
    int32_t records;  // line record count found
    int32_t strokes;
  };
  auto build = [](const char* name) {
    Bytes b = ReportWriter().Build();
    const std::string n = name;
    if (n == "skip type 5") {
      const uint32_t five = AddChunk(b, 5, 9, 0);
      const uint32_t lines = AddLineChunk(b, {0x17, 0x27});
      ReportWriter::PutU32(b, five + 4, lines);
      SetChain(b, five);
    } else if (n == "type 0 first") {
      const uint32_t end = AddChunk(b, 0, 0, 0);
      const uint32_t lines = AddLineChunk(b, {0x17});
      ReportWriter::PutU32(b, end + 4, lines);
      SetChain(b, end);
    } else if (n == "later type 1 wins") {
      const uint32_t first = AddLineChunk(b, {0x17, 0x17, 0x17});
      const uint32_t second = AddLineChunk(b, {0x37});
      ReportWriter::PutU32(b, first + 4, second);  // the first chunk's records now end before its next
      SetChain(b, first);
    } else if (n == "loop") {
      const uint32_t a = AddLineChunk(b, {0x27});
      const uint32_t five = AddChunk(b, 5, 0, a);
      ReportWriter::PutU32(b, a + 4, five);
      SetChain(b, a);
    } else if (n == "cut head") {
      SetChain(b, static_cast<uint32_t>(b.size()) - 4);
    } else if (n == "cut record") {
      AddLineChunk(b, {0x17, 0x27});
      SetChain(b, kHeaderSize);
      b.resize(b.size() - 1);
    } else if (n == "next 0") {
      const uint32_t at = AddLineChunk(b, {0x17});
      ReportWriter::PutU32(b, at + 4, 0);
      SetChain(b, at);
    } else if (n == "two line chunks in a loop") {
      // Each chunk's records lie just before the chunk its next points to.
      AddLineRecord(b, 0x27);
      AddLineRecord(b, 0x27);
      const uint32_t a = AddChunk(b, 1, 1, 0);
      AddLineRecord(b, 0x17);
      const uint32_t second = AddChunk(b, 1, 2, a);
      ReportWriter::PutU32(b, a + 4, second);
      SetChain(b, a);
    } else if (n == "a chunk that is its own next") {
      AddLineRecord(b, 0x37);
      const auto at = static_cast<uint32_t>(b.size());
      AddChunk(b, 1, 1, at);
      SetChain(b, at);
    } else if (n == "negative count") {
      const uint32_t at = AddLineChunk(b, {0x17});
      ReportWriter::PutI16(b, at + 2, -1);
      SetChain(b, at);
    }
    return b;
  };
  for (const Case& c : {Case{"skip type 5", 2, 3}, Case{"type 0 first", 0, 0}, Case{"later type 1 wins", 1, 3},
                        Case{"loop", 1, 2}, Case{"cut head", 0, 0}, Case{"cut record", 2, 1}, Case{"next 0", 1, 0},
                        Case{"negative count", -1, 0}, Case{"two line chunks in a loop", 2, 4},
                        Case{"a chunk that is its own next", 1, 3}}) {
    Decoded r(build(c.name));
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_EQ(r.d().lineRecordCount, c.records) << c.name;
    EXPECT_EQ(r.d().strokeCount, c.strokes) << c.name;
  }
}

TEST(DecodeReport, SpectralBlockAndRescaling) {
  ReportWriter w;
  w.SetTrace(0, {100, 300, 8, 4, 0, 0xF0});   // samples 8..11
  w.SetTrace(1, {100, 900, 16, 4, 0, 0xA0});  // without 0x10 and 0x40: not rescaled
  w.SetTrace(2, {100, 1500, 0, 2, 0, 0x5F});  // samples 0..1, rescaled again by slot 3
  w.SetTrace(3, {0, 0, 0, 2, 0, 0x40});       // an empty slot is rescaled too
  struct Sample {
    int index;
    uint8_t envelope, sample;  // file values
    uint8_t envelopeOut, sampleOut;
  };
  const Sample samples[] = {
      {8, 0, 255, 0, 233},  {9, 1, 128, 0, 116},     {10, 156, 0, 233, 0}, {11, 255, 1, 233, 0},
      {12, 100, 100, 100, 100},                       // after the trace: unchanged
      {16, 100, 200, 100, 200},                       // not a rescaled trace: unchanged
      {0, 101, 255, 223, 212},                        // twice: 101 -> 150 -> 223, 255 -> 233 -> 212
  };
  for (const Sample& s : samples) {
    w.SetEnvelope(0, s.index, s.envelope);
    w.SetEnvelope(1, s.index, s.envelope);
    w.SetSample(s.index, s.sample);
  }
  {
    Decoded r(w.Build());
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.d().hasSpectralBlock);
    EXPECT_EQ(TraceSlotAt(r.ctx->head, 0).flags, 0xF0);
    for (const Sample& s : samples) {
      EXPECT_EQ(r.d().spectralBlock[s.index], s.envelopeOut) << s.index;
      EXPECT_EQ(r.d().spectralBlock[2960 + s.index], s.envelopeOut) << s.index;
      EXPECT_EQ(r.ctx->head.raw[kSampleAreaOffset + s.index], s.sampleOut) << s.index;
    }
  }
  {
    // A block cut short by the end of the file: no block, no spectral flags.
    Bytes b = w.Build();
    b.resize(b.size() - 8 - 1);  // the end chunk and the block's last byte
    Decoded r(b);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.d().hasSpectralBlock);
    EXPECT_EQ(TraceSlotAt(r.ctx->head, 0).flags, 0x00);
    EXPECT_EQ(TraceSlotAt(r.ctx->head, 2).flags, 0x0F);
    EXPECT_EQ(r.ctx->head.raw[kSampleAreaOffset + 8], 255);
  }
}

// Every type 2 chunk of the chain reads the bytes after its head into the one
// block, as many as there are up to 236800, so a short one read after a whole
// one overwrites the start of the block. Decoding must give exactly that,
// however many blocks the chain carries.
TEST(DecodeReport, SpectralBlockOfAChainOfBlocks) {
  constexpr uint32_t kTail = 24100;  // bytes after the first whole block
  constexpr uint32_t kFileSize = kHeaderSize + kChunkHeadSize + kSpectralBlockSize + kTail;
  constexpr uint32_t kWhole = kHeaderSize;
  constexpr uint32_t kShort50 = kFileSize - kChunkHeadSize - 50, kShort20 = kFileSize - kChunkHeadSize - 20;
  std::vector<uint32_t> spaced, shorter = {kWhole};  // 3000 whole blocks 8 bytes apart; 3000 ever shorter ones
  for (uint32_t i = 0; i < 3000; ++i) {
    spaced.push_back(kHeaderSize + kChunkHeadSize * i);
    shorter.push_back(kFileSize - kChunkHeadSize * (3001 - i));
  }
  struct Case {
    const char* name;
    std::vector<uint32_t> chain;  // type 2 chunk offsets in chain order
    bool block;
  };
  const Case cases[] = {
      {"whole, then 50 bytes, then 20", {kWhole, kShort50, kShort20}, true},
      {"whole, then 20 bytes, then 50", {kWhole, kShort20, kShort50}, true},
      {"short before whole", {kShort50, kWhole}, true},
      {"short only", {kShort20, kShort50}, false},
      {"3000 whole blocks", spaced, true},
      {"whole, then 3000 shorter and shorter", shorter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = ReportWriter().Build();
    b.resize(kFileSize);
    for (uint32_t i = kHeaderSize; i < kFileSize; ++i) b[i] = static_cast<uint8_t>(i * 7 % 251);
    for (size_t k = 0; k < c.chain.size(); ++k) {
      b[c.chain[k]] = 2;
      ReportWriter::PutU32(b, c.chain[k] + 4, k + 1 < c.chain.size() ? c.chain[k + 1] : 0);
    }
    SetChain(b, c.chain[0]);
    // The block as the chunks read it one after the other.
    Bytes want(kSpectralBlockSize, 0);
    for (uint32_t at : c.chain) {
      const uint32_t n = std::min(kFileSize - at - kChunkHeadSize, kSpectralBlockSize);
      std::copy(b.begin() + at + kChunkHeadSize, b.begin() + at + kChunkHeadSize + n, want.begin());
    }
    Decoded r(b);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.d().hasSpectralBlock, c.block);
    if (c.block) EXPECT_TRUE(r.d().spectralBlock == want);
  }
}

TEST(DecodeReport, HostileCountsAndOffsetsStayBounded) {
  {
    // Lists never hold more than 32767 objects.
    ReportWriter w;
    w.SetPatientName("n");
    for (int i = 0; i < 26; ++i) w.SetLabel(i, {10, 10, 0x01, "1"});
    w.pictureItemsOffset = kHeaderSize;
    // Together with the logo this makes 32768 pictures, one more than a list may hold.
    w.pictureItemCount = 32767;
    Bytes b = w.Build();
    b.resize(b.size() + kPictureItemSize * 32767, 0);
    const uint32_t lines = AddChunk(b, 1, 32767, 0);
    // Five strokes for each of 32767 records make 163835, which is cut to 32767 only after
    // counting.
    b.resize(b.size() + kLineRecordSize * 32767, 0x5F);  // style 0x5F: five strokes each
    ReportWriter::PutU32(b, lines + 4, static_cast<uint32_t>(b.size()));
    SetChain(b, lines);
    Decoded r(b);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.d().pictureCount, kMaxListObjects);
    EXPECT_EQ(r.d().strokeCount, kMaxListObjects);
    EXPECT_EQ(r.d().frameCount, 26);
    // 26 labels and the two objects of the patient name.
    EXPECT_EQ(r.d().textCount, 28);
  }
  {
    // More text items than a pool can follow: every text offset of 0 or
    // more lies past the (negative) pool size.
    ReportWriter w;
    // 4300 items of 7 bytes take 30100 bytes, more than the 30000 shared by items and pool, so the
    // pool size is -100.
    for (int i = 0; i < 4300; ++i) w.AddTextAtOffset(0, 0, 0x1C, 0);
    EXPECT_FALSE(Decoded(w.Build()).ok);
  }
  {
    // Offsets anywhere in the 32-bit range, counts at their limits.
    const uint32_t offsets[] = {0, 1, kHeaderSize - 1, kHeaderSize, kHeaderSize + 1, 0x7FFFFFFFu, 0xFFFFFFF8u,
                                0xFFFFFFFFu};
    for (uint32_t offset : offsets) {
      ReportWriter w;
      w.textItemsOffset = offset;
      w.textItemCount = 32767;
      w.pictureItemsOffset = offset;
      w.pictureItemCount = 32767;
      w.chunkChainOffset = offset;
      Bytes b = w.Build();
      // The extra bytes give offsets near the end of the head record something to read, though far
      // less than the counts ask for, so those reads come back short.
      b.resize(b.size() + 64, 0xFF);
      Decoded r(b);  // refused or decoded; the sanitizer build checks every read
      // The limits are applied as the last step of a successful decode, so the counts of a refused
      // report are not checked.
      if (r.ok) {
        EXPECT_LE(r.d().textCount, kMaxListObjects);
        EXPECT_LE(r.d().pictureCount, kMaxListObjects);
      }
    }
  }
}

}  // namespace
}  // namespace pelmora
