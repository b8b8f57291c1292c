// The decoding pass: validates and normalises the records of a report in
// memory and counts the drawing objects that composition will create.
//
// Records are copied out of the head record when their step reads them; the
// copies are what composition and the primitives use. The head record bytes
// themselves change only where texts are sanitised and samples rescaled.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "report/byte_stream.h"
#include "report/decoded_report.h"
#include "report/line_records.h"
#include "report/records.h"

namespace pelmora {

namespace {

constexpr int16_t kMaxX = kPageWidth - 1;
constexpr int16_t kMaxY = kPageHeight - 1;
constexpr int16_t kOffPageY = 200;  // where an item below the page is moved
constexpr int16_t kMaxFirstSample = 2952;

// A chain of more chunks than this is cut: real reports carry two or three.
// Together with the stop at a chunk visited before, it bounds a looping or
// endless chain, and with it the copies of spectral blocks.
constexpr int kMaxChunks = 256;

template <class T>
bool Allocate(std::vector<T>& v, size_t n) {
  try {
    v.assign(n, T{});
    return true;
  } catch (const std::bad_alloc&) {
    v.clear();
    return false;
  }
}

void ClampPosition(int16_t& x, int16_t& y) {
  if (x > kMaxX) x = 0;
  if (y > kMaxY) y = kOffPageY;
}

int32_t LimitCount(int32_t n) { return std::min(n, kMaxListObjects); }

struct HeadText {
  uint32_t offset, size;
  int objects;  // a caption and the value, or the text alone
};
constexpr HeadText kHeadTexts[8] = {
    {kRightLine1Offset, kRightLineSize, 1},   {kPatientNameOffset, kPatientNameSize, 2},
    {kPatientIdOffset, kPatientIdSize, 2},    {kExamDateOffset, kExamDateSize, 2},
    {kLeftLine4Offset, kLeftLine4Size, 1},    {kRightLine2Offset, kRightLineSize, 1},
    {kRightLine3Offset, kRightLineSize, 1},   {kRightLine4Offset, kRightLineSize, 1},
};

void DecodeHeadTexts(ReportHead& head, DecodeResults& decode) {
  for (const HeadText& t : kHeadTexts) {
    uint8_t* text = head.raw + t.offset;
    SanitizeText(text, t.size);
    if (text[0] != 0) decode.textCount += t.objects;
  }
}

void DecodeLabels(ReportHead& head, DecodeResults& decode) {
  for (uint32_t k = 0; k < kLabelSlots; ++k) {
    LabelItem& l = head.labels[k];
    l = ReadLabelItem(head.raw + kLabelItemsOffset + kLabelItemSize * k);
    ClampPosition(l.x, l.y);
    l.flags &= kLabelFlagMask;
    SanitizeText(l.text, sizeof l.text);
    if (LabelDrawn(l)) {
      ++decode.textCount;
      if (LabelFramed(l)) ++decode.frameCount;
    }
  }
}

bool DecodeTraces(ReportHead& head, DecodeResults& decode) {
  for (uint32_t k = 0; k < kTraceSlots; ++k) {
    TraceItem& t = head.traces[k];
    t = ReadTraceItem(head.raw + kTraceItemsOffset + kTraceItemSize * k);
    ClampPosition(t.x, t.y);
    if (t.firstSample < 0 || t.firstSample > kMaxFirstSample || t.firstSample % 8 != 0) return false;
    if (t.sampleCount < 2) t.sampleCount = 2;
    // The samples of a trace end at the last sample index, so that rescaling
    // and drawing stay inside the sample areas and the spectral block.
    const int16_t room = static_cast<int16_t>(kSampleCount - t.firstSample);
    if (t.sampleCount > room) t.sampleCount = room;
    // A caption that would not lie wholly inside the head record is left
    // alone here and drawn as an empty text.
    for (int16_t caption : {t.caption1, t.caption2}) {
      if (CaptionFits(caption)) SanitizeText(head.raw + kCaptionAreaOffset + caption, kCaptionTextSize);
    }
    if (TraceSlotUsed(t)) {
      ++decode.traceCount;
      decode.textCount += 2;
    }
  }
  return true;
}

// The text items and their pool, read from s at itemsAt: the report at its
// text items offset, or a copy of that span of it at 0.
bool DecodeTextItems(ByteStream& s, uint32_t itemsAt, const ReportHead& head, DecodeResults& d) {
  const int32_t count = std::max<int32_t>(head.textItemCount, 0);
  d.textCount += count;
  d.textItemCount = 0;
  d.hasPool = false;
  d.poolSize = 0;
  std::vector<uint8_t> bytes;
  if (count > 0 && Allocate(d.textItems, static_cast<size_t>(count) + 1) &&
      Allocate(bytes, kTextItemSize * static_cast<size_t>(count))) {
    d.textItemCount = count;
    s.position = itemsAt;
    ReadBytes(s, bytes.data(), static_cast<uint32_t>(bytes.size()));  // a short read leaves zeros
    const int64_t span = static_cast<int64_t>(head.pictureItemsOffset) - head.textItemsOffset;
    const int64_t poolSize = std::min<int64_t>(span, kMaxPoolBytes) - int64_t{kTextItemSize} * count;
    d.poolSize = static_cast<int32_t>(std::max<int64_t>(poolSize, INT32_MIN));
    // One byte more than the pool holds stays NUL, so that a text offset equal
    // to the pool size reads as an empty text.
    if (poolSize >= 0 && Allocate(d.pool, static_cast<size_t>(poolSize) + 1)) {
      d.hasPool = true;
      ReadBytes(s, d.pool.data(), static_cast<uint32_t>(poolSize));
    }
  } else {
    d.textItems.clear();
    d.poolSize = 1;
    d.hasPool = Allocate(d.pool, 2);
  }
  // Many items may share one long text: a byte already sanitised as part of
  // an earlier item's text (up to its NUL) starts a text that is clean as it
  // stands, so the pool is walked about once, not once per item.
  std::vector<uint8_t> clean;
  if (d.hasPool) Allocate(clean, static_cast<size_t>(d.poolSize) + 1);
  for (int32_t i = 0; i < d.textItemCount; ++i) {
    TextItem& t = d.textItems[i];
    t = ReadTextItem(bytes.data() + kTextItemSize * static_cast<size_t>(i));
    ClampPosition(t.x, t.y);
    t.flags &= kTextFlagMask;
    if (t.textOffset > d.poolSize) return false;
    if (!d.hasPool) continue;
    // A negative text offset would point before the pool: it draws the empty
    // text at the pool's end instead.
    if (t.textOffset < 0) t.textOffset = static_cast<int16_t>(d.poolSize);
    if (!clean.empty() && clean[t.textOffset]) continue;
    uint8_t* text = d.pool.data() + t.textOffset;
    const auto size = static_cast<uint32_t>(d.poolSize - t.textOffset);
    SanitizeText(text, size);
    for (uint32_t k = 0; k < size && !clean.empty(); ++k) {
      clean[t.textOffset + k] = 1;
      if (text[k] == 0) break;
    }
  }
  return true;
}

void DecodePictureItems(ByteStream& s, const ReportHead& head, DecodeResults& d) {
  const int32_t count = std::max<int32_t>(head.pictureItemCount, 0);
  d.pictureCount += count;
  d.pictureItemCount = 0;
  std::vector<uint8_t> bytes;
  if (count <= 0 || !Allocate(d.pictureItems, static_cast<size_t>(count) + 1) ||
      !Allocate(bytes, kPictureItemSize * static_cast<size_t>(count))) {
    d.pictureItems.clear();
    return;
  }
  d.pictureItemCount = count;
  s.position = head.pictureItemsOffset;
  ReadBytes(s, bytes.data(), static_cast<uint32_t>(bytes.size()));
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* record = bytes.data() + kPictureItemSize * static_cast<size_t>(i);
    SanitizeText(record + 8, sizeof(PictureItem::name));
    PictureItem& p = d.pictureItems[i];
    p = ReadPictureItem(record);
    ClampPosition(p.x, p.y);
    p.reserved = 0;
    for (int16_t* v : {&p.width, &p.leftSkip, &p.visibleWidth}) {
      if (*v > kPageWidth) *v = 0;
    }
    for (int16_t* v : {&p.height, &p.topSkip, &p.visibleRows}) {
      if (*v > kPageHeight) *v = 0;
    }
    if (p.mirrorMode != 0 && p.x - p.visibleWidth - p.mirrorGap < 0) p.mirrorMode = 0;
  }
}

void FollowChunkChain(ByteStream& s, const ReportHead& head, DecodeResults& d) {
  uint32_t seen[kMaxChunks];
  int visited = 0;
  for (uint32_t offset = head.chunkChainOffset; offset != 0 && visited < kMaxChunks;) {
    if (std::find(seen, seen + visited, offset) != seen + visited) break;  // the chain loops
    seen[visited++] = offset;
    uint8_t head[kChunkHeadSize];
    s.position = offset;
    if (ReadBytes(s, head, kChunkHeadSize) < kChunkHeadSize) break;
    const uint8_t type = head[0];
    const int16_t records = GetI16(head + 2);
    const uint32_t next = GetU32(head + 4);
    if (type == 0) break;
    if (type == 1) {
      d.lineRecordCount = records;
      // Unsigned arithmetic: the start is computed modulo 2 to the 32nd.
      d.lineRecordsStart = next - kLineRecordSize * static_cast<uint32_t>(static_cast<int32_t>(records));
    } else if (type == 2) {
      if (d.spectralBlock.size() == kSpectralBlockSize || Allocate(d.spectralBlock, kSpectralBlockSize)) {
        if (ReadBytes(s, d.spectralBlock.data(), kSpectralBlockSize) == kSpectralBlockSize) d.hasSpectralBlock = true;
      }
    }
    offset = next;
  }
}

void CountLineStrokes(ByteStream& s, DecodeResults& d) {
  LineRecord r;
  for (int32_t k = 0; k < d.lineRecordCount && ReadLineRecordAt(s, d, k, r); ++k) d.strokeCount += StrokeCount(r.style);
}

// Maps the envelopes (0..155) and the waveform (0..255) of every spectral
// trace onto the 0..233 that spectral traces draw in.
void RescaleSpectralSamples(ReportHead& head, DecodeResults& d) {
  for (TraceItem& t : head.traces) {
    if (!d.hasSpectralBlock) {
      t.flags &= static_cast<uint8_t>(~kTraceSpectralFlags);
      continue;
    }
    if (!(t.flags & (kTraceCells | kTraceEnvelopes))) continue;
    uint8_t* envelopeA = d.spectralBlock.data();
    uint8_t* envelopeB = envelopeA + kSampleCount;
    uint8_t* samples = head.raw + kSampleAreaOffset;
    for (int i = t.firstSample; i < t.firstSample + t.sampleCount; ++i) {
      for (uint8_t* e : {envelopeA + i, envelopeB + i}) {
        *e = static_cast<uint8_t>(std::clamp(*e - 1, 0, 155) * 233 / 155);
      }
      samples[i] = static_cast<uint8_t>(samples[i] * 233 / 255);
    }
  }
}

}  // namespace

bool ReadLineRecordAt(ByteStream& file, const DecodeResults& decode, int32_t k, LineRecord& record) {
  uint8_t bytes[kLineRecordSize];
  file.position = decode.lineRecordsStart + kLineRecordSize * static_cast<uint32_t>(k);
  if (ReadBytes(file, bytes, kLineRecordSize) < kLineRecordSize) return false;
  record = ReadLineRecord(bytes);
  NormalizeLineRecord(record);
  return true;
}

bool DecodeHead(ReportHead& h, DecodeResults& d) {
  if (h.raw[0] != kSignature || h.raw[1] != kVersion) return false;
  d.textCount = d.frameCount = d.traceCount = d.strokeCount = 0;
  d.pictureCount = 1;  // the header logo
  d.lineRecordCount = 0;
  d.lineRecordsStart = 0;
  DecodeHeadTexts(h, d);
  DecodeLabels(h, d);
  if (!DecodeTraces(h, d)) return false;
  // Read once the steps before have sanitised the head record in place.
  h.textItemsOffset = GetU32(h.raw + kTextItemsOffsetField);
  h.textItemCount = GetI16(h.raw + kTextItemCountField);
  h.pictureItemsOffset = GetU32(h.raw + kPictureItemsOffsetField);
  h.pictureItemCount = GetI16(h.raw + kPictureItemCountField);
  h.chunkChainOffset = GetU32(h.raw + kChunkChainOffsetField);
  return true;
}

uint64_t TextItemsSpanSize(const ReportHead& h) {
  if (h.textItemCount <= 0) return 0;
  const int64_t items = int64_t{kTextItemSize} * h.textItemCount;
  const int64_t span = static_cast<int64_t>(h.pictureItemsOffset) - h.textItemsOffset;
  const int64_t pool = std::min<int64_t>(span, kMaxPoolBytes) - items;
  return static_cast<uint64_t>(items + std::max<int64_t>(pool, 0));
}

namespace {

// The counts of one list are limited to what a list can hold; composition
// creates objects only up to a list's count.
void LimitCounts(DecodeResults& d) {
  for (int32_t* n : {&d.textCount, &d.frameCount, &d.traceCount, &d.pictureCount, &d.strokeCount}) {
    *n = LimitCount(*n);
  }
}

}  // namespace

bool DecodeReport(ByteStream& file, ReportHead& h, DecodeResults& d) {
  if (!DecodeHead(h, d)) return false;
  if (!DecodeTextItems(file, h.textItemsOffset, h, d)) return false;
  DecodePictureItems(file, h, d);
  FollowChunkChain(file, h, d);
  CountLineStrokes(file, d);
  RescaleSpectralSamples(h, d);
  LimitCounts(d);
  return true;
}

bool DecodeReportTexts(ByteStream& span, ReportHead& h, DecodeResults& d) {
  if (!DecodeHead(h, d)) return false;
  if (!DecodeTextItems(span, 0, h, d)) return false;
  LimitCounts(d);
  return true;
}

}  // namespace pelmora
