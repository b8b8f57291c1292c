// SPDX-License-Identifier: Apache-2.0
// The decoding pass: validates and normalises the records of a report in
// memory and counts the drawing objects that composition will create.
//
// The head record is normalised in place: label and trace slots are written
// back normalised, texts sanitised and samples rescaled where they lie, and
// every step reads a slot from the bytes as they are when the step comes
// (a trace caption may lie over slots). Items and pool are copied out.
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
    LabelItem l = LabelSlotAt(head, k);
    ClampPosition(l.x, l.y);
    l.flags &= kLabelFlagMask;
    SanitizeText(l.text, sizeof l.text);
    WriteLabelItem(LabelSlotBytes(head, k), l);
    if (LabelDrawn(l)) {
      ++decode.textCount;
      if (LabelFramed(l)) ++decode.frameCount;
    }
  }
}

bool DecodeTraces(ReportHead& head, DecodeResults& decode) {
  for (uint32_t k = 0; k < kTraceSlots; ++k) {
    uint8_t* slot = TraceSlotBytes(head, k);
    TraceItem t = ReadTraceItem(slot);
    ClampPosition(t.x, t.y);
    if (!FirstSampleValid(t.firstSample)) return false;
    if (t.sampleCount < 2) t.sampleCount = 2;
    // A count past the last sample index stays as it is here; rescaling and
    // drawing end at sample 2959.
    WriteTraceItem(slot, t);
    // Each caption offset is read when its caption comes: the first caption
    // may lie over this slot. A caption that would not lie wholly inside the
    // head record is left alone here and drawn as an empty text.
    for (uint32_t field : {kTraceCaption1Field, kTraceCaption2Field}) {
      const int16_t caption = GetI16(slot + field);
      if (CaptionFits(caption)) SanitizeText(head.raw + kCaptionAreaOffset + caption, kCaptionTextSize);
    }
    if (TraceSlotUsed(ReadTraceItem(slot))) {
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

struct ChunkHead {
  uint8_t type;
  int16_t records;
  uint32_t next;
};

bool ReadChunkHead(ByteStream& s, uint32_t offset, ChunkHead& h) {
  uint8_t bytes[kChunkHeadSize];
  s.position = offset;
  if (ReadBytes(s, bytes, kChunkHeadSize) < kChunkHeadSize) return false;
  h = ChunkHead{bytes[0], GetI16(bytes + 2), GetU32(bytes + 4)};
  return true;
}

// The offset of the chunk the walk goes to after the one at offset; 0 where
// the chain ends (no chunk, a head cut short, type 0 or next 0), and 0 leads to 0.
uint32_t NextChunk(ByteStream& s, uint32_t offset) {
  ChunkHead h;
  if (offset == 0 || !ReadChunkHead(s, offset, h) || h.type == 0) return 0;
  return h.next;
}

// How many chunks the walk from first reads before the chain ends or comes
// back to a chunk it has read (which would go on for ever). Brent's cycle
// detection over the next offsets: constant memory and a few passes over
// the chain, however long it is; the end of the chain is the cycle 0 -> 0.
uint64_t ChunksToWalk(ByteStream& s, uint32_t first) {
  if (first == 0) return 0;
  uint64_t power = 1, cycle = 1;
  uint32_t tortoise = first, hare = NextChunk(s, first);
  while (tortoise != hare) {
    if (power == cycle) {
      tortoise = hare;
      power *= 2;
      cycle = 0;
    }
    hare = NextChunk(s, hare);
    ++cycle;
  }
  tortoise = hare = first;
  for (uint64_t i = 0; i < cycle; ++i) hare = NextChunk(s, hare);
  uint64_t lead = 0;  // chunks before the cycle
  while (tortoise != hare) {
    tortoise = NextChunk(s, tortoise);
    hare = NextChunk(s, hare);
    ++lead;
  }
  return tortoise == 0 ? lead : lead + cycle;
}

// Follows the chain to its end or to the first chunk met again. Every type 2
// chunk reads as many block bytes as follow its head into the one spectral
// block, so a later short one overwrites the start of an earlier whole one.
// Instead of copying every block of a long chain, the walk keeps the last
// whole block and the short ones after it that some later one does not
// cover, and the block is put together once at the end.
void FollowChunkChain(ByteStream& s, const ReportHead& head, DecodeResults& d) {
  const uint64_t chunks = ChunksToWalk(s, head.chunkChainOffset);
  bool whole = false;
  uint32_t wholeAt = 0;
  std::vector<uint32_t> shortAfter;  // ascending offsets, so descending lengths
  auto blockBytes = [&s](uint32_t chunk) { return std::min(s.end - (chunk + kChunkHeadSize), kSpectralBlockSize); };
  uint32_t offset = head.chunkChainOffset;
  for (uint64_t n = 0; n < chunks; ++n) {
    ChunkHead h;
    if (!ReadChunkHead(s, offset, h) || h.type == 0) break;
    if (h.type == 1) {
      d.lineRecordCount = h.records;
      // Unsigned arithmetic: the start is computed modulo 2 to the 32nd.
      d.lineRecordsStart = h.next - kLineRecordSize * static_cast<uint32_t>(static_cast<int32_t>(h.records));
    } else if (h.type == 2) {
      const uint32_t bytes = blockBytes(offset);
      if (bytes == kSpectralBlockSize) {
        whole = true;
        wholeAt = offset;
        shortAfter.clear();
      } else if (whole && bytes > 0) {
        // Earlier short blocks no longer than this one are overwritten by it.
        while (!shortAfter.empty() && shortAfter.back() >= offset) shortAfter.pop_back();
        shortAfter.push_back(offset);
      }
    }
    offset = h.next;
  }
  if (!whole || !Allocate(d.spectralBlock, kSpectralBlockSize)) return;
  // The latest short block gives the first bytes, each earlier one the bytes
  // up to its own length, the whole block the rest.
  uint32_t covered = 0;
  auto copy = [&](uint32_t chunk, uint32_t upTo) {
    if (upTo <= covered) return;
    s.position = chunk + kChunkHeadSize + covered;
    covered += ReadBytes(s, d.spectralBlock.data() + covered, upTo - covered);
  };
  for (auto it = shortAfter.rbegin(); it != shortAfter.rend(); ++it) copy(*it, blockBytes(*it));
  copy(wholeAt, kSpectralBlockSize);
  d.hasSpectralBlock = covered == kSpectralBlockSize;
}

void CountLineStrokes(ByteStream& s, DecodeResults& d) {
  LineRecord r;
  for (int32_t k = 0; k < d.lineRecordCount && ReadLineRecordAt(s, d, k, r); ++k) d.strokeCount += StrokeCount(r.style);
}

// Maps the envelopes (0..155) and the waveform (0..255) of every spectral
// trace onto the 0..233 that spectral traces draw in.
void RescaleSpectralSamples(ReportHead& head, DecodeResults& d) {
  for (uint32_t k = 0; k < kTraceSlots; ++k) {
    uint8_t* slot = TraceSlotBytes(head, k);
    TraceItem t = ReadTraceItem(slot);
    if (!d.hasSpectralBlock) {
      t.flags &= static_cast<uint8_t>(~kTraceSpectralFlags);
      WriteTraceItem(slot, t);
      continue;
    }
    // A caption may have changed the slot since it was checked: only samples
    // inside the 2960 are rescaled.
    if (!(t.flags & (kTraceCells | kTraceEnvelopes)) || !FirstSampleValid(t.firstSample)) continue;
    const int end = t.firstSample + std::min<int>(t.sampleCount, static_cast<int>(kSampleCount) - t.firstSample);
    uint8_t* envelopeA = d.spectralBlock.data();
    uint8_t* envelopeB = envelopeA + kSampleCount;
    uint8_t* samples = head.raw + kSampleAreaOffset;
    for (int i = t.firstSample; i < end; ++i) {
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

bool DecodeReportTexts(ByteStream& items, bool wholeFile, ReportHead& h, DecodeResults& d) {
  return DecodeHead(h, d) && DecodeReportTextItems(items, wholeFile, h, d);
}

bool DecodeReportTextItems(ByteStream& items, bool wholeFile, const ReportHead& h, DecodeResults& d) {
  if (!DecodeTextItems(items, wholeFile ? h.textItemsOffset : 0, h, d)) return false;
  LimitCounts(d);
  return true;
}

}  // namespace pelmora
