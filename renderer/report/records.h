// SPDX-License-Identifier: Apache-2.0
// The records of a report file, as read field by field from little-endian bytes.
#pragma once
#include <cstdint>

#include "pelmora/render.h"

namespace pelmora {

// Head record layout (byte offsets).
constexpr uint32_t kRightLine1Offset = 2;
constexpr uint32_t kLeftLine4Offset = 114, kLeftLine4Size = 41;
constexpr uint32_t kRightLine2Offset = 155, kRightLine3Offset = 185, kRightLine4Offset = 215;
constexpr uint32_t kRightLineSize = 30;
constexpr uint32_t kTraceItemsOffset = 245, kTraceItemSize = 18, kTraceSlots = 12;
constexpr uint32_t kTraceCaption1Field = 14, kTraceCaption2Field = 16;  // within a trace slot
constexpr uint32_t kCaptionAreaOffset = 461, kCaptionAreaSize = 800;
constexpr uint32_t kSampleAreaOffset = 1261, kSampleCount = 2960;
constexpr uint32_t kHighlightAreaOffset = 4221, kHighlightAreaSize = 370;
constexpr uint32_t kLabelItemsOffset = 4591, kLabelItemSize = 10, kLabelSlots = 26;
constexpr uint32_t kLabelTextField = 5;  // within a label slot
constexpr uint32_t kTextItemsOffsetField = 4851, kTextItemCountField = 4855;
constexpr uint32_t kPictureItemsOffsetField = 4857, kPictureItemCountField = 4861;
constexpr uint32_t kChunkChainOffsetField = 4863;
constexpr uint32_t kTextItemSize = 7, kPictureItemSize = 36, kLineRecordSize = 18;
constexpr uint32_t kChunkHeadSize = 8;
constexpr uint32_t kSpectralBlockSize = 236800;
constexpr uint32_t kSpectralColumnsOffset = 5920, kSpectralColumnBytes = 78;
constexpr uint32_t kCaptionTextSize = 133;
constexpr int32_t kMaxPoolBytes = 30000;

// Trace item flags.
constexpr uint8_t kTraceReference = 0x04, kTraceNoGrid = 0x08, kTraceCells = 0x10, kTraceGreyRamp = 0x20,
                  kTraceEnvelopes = 0x40, kTraceWaveform = 0x80;
constexpr uint8_t kTraceSpectralFlags = kTraceCells | kTraceGreyRamp | kTraceEnvelopes | kTraceWaveform;

// Label slot flags; the decoder keeps only these three.
constexpr uint8_t kLabelFramed = 0x01;
constexpr uint8_t kLabelKeepX = 0x02;  // no right alignment
constexpr uint8_t kLabelHidden = 0x04;
constexpr uint8_t kLabelFlagMask = kLabelFramed | kLabelKeepX | kLabelHidden;

// Text item flags: bits 0-1 face, bits 2-4 colour code, then these; bit 7 is cleared.
constexpr uint8_t kTextBold = 0x20;
constexpr uint8_t kTextUnderline = 0x40;
constexpr uint8_t kTextFlagMask = 0x7F;

struct TraceItem {
  int16_t x, y;
  int16_t firstSample, sampleCount;
  uint8_t referenceLevel, flags;
  int16_t cursor1, cursor2;
  int16_t caption1, caption2;
};

struct LabelItem {
  int16_t x, y;
  uint8_t flags;
  uint8_t text[5];
};

struct TextItem {
  int16_t x, y;
  uint8_t flags;
  int16_t textOffset;
};

struct PictureItem {
  int16_t x, y;
  uint32_t reserved;
  char name[13];
  uint8_t mirrorMode;
  int16_t mirrorGap;
  int16_t width, height;
  int16_t leftSkip, topSkip;
  int16_t visibleWidth, visibleRows;
};

struct LineRecord {
  int16_t x1, y1, x2, y2;
  int16_t clipLeft, clipTop, clipRight, clipBottom;
  uint8_t style, markers;
};

// A trace or label slot at (0, 0) is empty.
constexpr bool TraceSlotUsed(const TraceItem& t) { return t.x != 0 || t.y != 0; }
// The first sample a trace slot must have: 0 to 2952 and a multiple of 8
// (a report with any other is refused).
constexpr bool FirstSampleValid(int16_t first) { return first >= 0 && first <= 2952 && first % 8 == 0; }
// Whether a trace slot is still as decoding left it: on or left of the page
// edge, not below the page, a valid first sample and at least two samples.
// A caption sanitised over the slot after it was decoded can change that;
// composition then treats the slot as empty.
constexpr bool TraceSlotNormal(const TraceItem& t) {
  return t.x < kPageWidth && t.y < kPageHeight && FirstSampleValid(t.firstSample) && t.sampleCount >= 2;
}
// Whether a label slot draws its text (and, when framed, its frame); the
// decoder counts its objects and composition creates them by this one rule.
constexpr bool LabelDrawn(const LabelItem& l) { return (l.x != 0 || l.y != 0) && !(l.flags & kLabelHidden); }
constexpr bool LabelFramed(const LabelItem& l) { return (l.flags & kLabelFramed) != 0; }

// A trace caption lies inside the head record when all its 133 bytes do.
// Only such captions are sanitised and drawn; any other offset is an empty text.
constexpr bool CaptionFits(int16_t offset) {
  const int32_t start = static_cast<int32_t>(kCaptionAreaOffset) + offset;
  return start >= 0 && start + static_cast<int32_t>(kCaptionTextSize) <= static_cast<int32_t>(kHeaderSize);
}

// Field-by-field readers and writers; p must hold the record's whole size.
TraceItem ReadTraceItem(const uint8_t* p);
void WriteTraceItem(uint8_t* p, const TraceItem& t);
LabelItem ReadLabelItem(const uint8_t* p);
void WriteLabelItem(uint8_t* p, const LabelItem& l);
TextItem ReadTextItem(const uint8_t* p);
PictureItem ReadPictureItem(const uint8_t* p);
LineRecord ReadLineRecord(const uint8_t* p);

}  // namespace pelmora
