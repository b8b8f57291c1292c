// SPDX-License-Identifier: Apache-2.0
// Report records read field by field from little-endian bytes.
#include "report/records.h"

#include <cstring>

#include "report/byte_stream.h"

namespace pelmora {

// Each reader copies one packed record into a zeroed struct from fixed byte offsets, so the
// struct's own padding never matters; values stay raw, and range limits are left to later steps
// such as NormalizeLineRecord.
TraceItem ReadTraceItem(const uint8_t* p) {
  TraceItem t{};
  t.x = GetI16(p);
  t.y = GetI16(p + 2);
  t.firstSample = GetI16(p + 4);
  t.sampleCount = GetI16(p + 6);
  t.referenceLevel = p[8];
  t.flags = p[9];
  t.cursor1 = GetI16(p + 10);
  t.cursor2 = GetI16(p + 12);
  t.caption1 = GetI16(p + 14);
  t.caption2 = GetI16(p + 16);
  return t;
}

void WriteTraceItem(uint8_t* p, const TraceItem& t) {
  PutI16(p, t.x);
  PutI16(p + 2, t.y);
  PutI16(p + 4, t.firstSample);
  PutI16(p + 6, t.sampleCount);
  p[8] = t.referenceLevel;
  p[9] = t.flags;
  PutI16(p + 10, t.cursor1);
  PutI16(p + 12, t.cursor2);
  PutI16(p + 14, t.caption1);
  PutI16(p + 16, t.caption2);
}

void WriteLabelItem(uint8_t* p, const LabelItem& l) {
  PutI16(p, l.x);
  PutI16(p + 2, l.y);
  p[4] = l.flags;
  std::memcpy(p + 5, l.text, sizeof l.text);
}

LabelItem ReadLabelItem(const uint8_t* p) {
  LabelItem l{};
  l.x = GetI16(p);
  l.y = GetI16(p + 2);
  l.flags = p[4];
  // No NUL is added; for five bytes without one, LayOutLabel leaves chars null.
  std::memcpy(l.text, p + 5, sizeof l.text);
  return l;
}

TextItem ReadTextItem(const uint8_t* p) {
  TextItem t{};
  t.x = GetI16(p);
  t.y = GetI16(p + 2);
  t.flags = p[4];
  // Signed: CreateTextObject looks in the pool only for offsets of 0 or more.
  t.textOffset = GetI16(p + 5);
  return t;
}

PictureItem ReadPictureItem(const uint8_t* p) {
  PictureItem pic{};
  pic.x = GetI16(p);
  pic.y = GetI16(p + 2);
  pic.reserved = GetU32(p + 4);
  // Bytes 8 to 20; a name filling all 13 has no terminator.
  std::memcpy(pic.name, p + 8, sizeof pic.name);
  pic.mirrorMode = p[21];
  pic.mirrorGap = GetI16(p + 22);
  pic.width = GetI16(p + 24);
  pic.height = GetI16(p + 26);
  pic.leftSkip = GetI16(p + 28);
  pic.topSkip = GetI16(p + 30);
  pic.visibleWidth = GetI16(p + 32);
  pic.visibleRows = GetI16(p + 34);
  return pic;
}

LineRecord ReadLineRecord(const uint8_t* p) {
  LineRecord r{};
  r.x1 = GetI16(p);
  r.y1 = GetI16(p + 2);
  r.x2 = GetI16(p + 4);
  r.y2 = GetI16(p + 6);
  r.clipLeft = GetI16(p + 8);
  r.clipTop = GetI16(p + 10);
  r.clipRight = GetI16(p + 12);
  r.clipBottom = GetI16(p + 14);
  // High four bits thickness, low four colour: 0x23 is thickness 2, colour 3.
  r.style = p[16];
  r.markers = p[17];
  return r;
}

}  // namespace pelmora
