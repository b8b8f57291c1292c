// SPDX-License-Identifier: Apache-2.0
// Page composition: the header block, labels, traces with their captions,
// text items, picture items and line strokes become drawing objects in their
// lists, each at the running index of its list.
#include <algorithm>
#include <cstring>

#include "compose/context.h"
#include "primitives/line_stroke.h"
#include "primitives/picture.h"
#include "primitives/trace.h"
#include "text/text_object.h"

namespace pelmora {

namespace {

constexpr uint8_t kHeaderTextFlags = 0x1C;  // face 0, black
constexpr int16_t kValueColumn = 330;       // after an 11-character caption at 30 pixels
constexpr int16_t kRightColumn = 1230;
constexpr int16_t kLogoBoxX = 2100, kLogoBoxWidth = 300, kLogoBoxHeight = 200;

constexpr uint8_t kEmptyText[1] = {0};

int16_t SaturatedRow(int row) { return static_cast<int16_t>(std::clamp(row, -32768, 32767)); }

void CreateText(RenderContext& ctx, int32_t index, const TextItem& item, const uint8_t* text) {
  CreateTextObject(ctx.lists[kTextList], index, ctx.texts, ctx.decode, item, text);
}

// Creates a text object at the running text index; never past the list's count.
void AddText(RenderContext& ctx, const TextItem& item, const uint8_t* text) {
  if (ctx.textIndex >= ctx.decode.textCount) return;
  CreateText(ctx, ctx.textIndex, item, text);
  ++ctx.textIndex;
}

void AddHeaderText(RenderContext& ctx, int16_t x, int16_t y, const uint8_t* text) {
  AddText(ctx, TextItem{x, y, kHeaderTextFlags, 0}, text);
}

void ComposeHeaderTexts(RenderContext& ctx) {
  const uint8_t* raw = ctx.head.raw;
  struct Pair {
    const uint8_t* caption;
    uint32_t field;
    int16_t y;
  };
  for (const Pair& p : {Pair{kNameCaption, kPatientNameOffset, 0}, Pair{kIdCaption, kPatientIdOffset, 50},
                        Pair{kDateCaption, kExamDateOffset, 100}}) {
    if (raw[p.field] == 0) continue;
    AddHeaderText(ctx, 0, p.y, p.caption);
    AddHeaderText(ctx, kValueColumn, p.y, raw + p.field);
  }
  if (raw[kLeftLine4Offset] != 0) AddHeaderText(ctx, 0, 150, raw + kLeftLine4Offset);
  const uint32_t right[4] = {kRightLine1Offset, kRightLine2Offset, kRightLine3Offset, kRightLine4Offset};
  for (int i = 0; i < 4; ++i) {
    if (raw[right[i]] != 0) AddHeaderText(ctx, kRightColumn, static_cast<int16_t>(50 * i), raw + right[i]);
  }
}

void ComposeTextItems(RenderContext& ctx) {
  const DecodeResults& d = ctx.decode;
  for (int32_t i = 0; i < d.textItemCount; ++i) {
    const TextItem& item = d.textItems[i];
    // Decoding left every text offset inside the pool (0 to the pool size).
    AddText(ctx, item, d.hasPool ? d.pool.data() + item.textOffset : nullptr);
  }
}

void ComposePictureItems(RenderContext& ctx) {
  const DecodeResults& d = ctx.decode;
  for (int32_t i = 0; i < d.pictureItemCount && ctx.pictureIndex < d.pictureCount; ++i) {
    CreatePictureObject(ctx.lists[kPictureList], ctx.pictureIndex, d.pictureItems[i], ctx.store);
    ++ctx.pictureIndex;
  }
}

// The line records are read from the report a second time instead of being kept.
void ComposeLines(RenderContext& ctx) {
  LineRecord record;
  for (int32_t k = 0; k < ctx.decode.lineRecordCount && ReadLineRecordAt(ctx.report, ctx.decode, k, record); ++k) {
    const int32_t first = ctx.acceptedStrokes;
    BuildLineStrokes(ctx.lists[kLineList], ctx.acceptedStrokes, record);
    BundleLineStrokes(ctx.lists[kLineList], ctx.acceptedStrokes, first);
  }
}

}  // namespace

const uint8_t* CaptionText(const ReportHead& head, int16_t offset) {
  const int start = static_cast<int>(kCaptionAreaOffset) + offset;
  if (start < 0 || start >= static_cast<int>(kHeaderSize)) return kEmptyText;
  // The decoder sanitises the caption field; still, accept it only when a NUL
  // ends it inside the head record, so the text object never reads past it.
  const size_t span = std::min<size_t>(kCaptionTextSize, kHeaderSize - start);
  if (!std::memchr(head.raw + start, 0, span)) return kEmptyText;
  return head.raw + start;
}

const uint8_t* CaptionText(const RenderContext& ctx, int16_t offset) { return CaptionText(ctx.head, offset); }

void CreateTrace(RenderContext& ctx, const TraceItem& item) {
  // A slot that a caption changed after decoding into one decoding would not
  // have left is empty: no trace, no captions; its counted elements stay unfilled.
  if (!TraceSlotUsed(item) || !TraceSlotNormal(item)) return;
  const int32_t index = ctx.traceIndex;
  TraceBuffers* buffers =
      ctx.traceBuffers && index >= 0 && index < static_cast<int32_t>(kTraceSlots) ? &ctx.traceBuffers[index] : nullptr;
  CreateTraceObject(ctx.lists[kTraceList], index, item, ctx.head.raw, SpectralBlock(ctx.decode), buffers);
  TextItem caption{};
  caption.x = item.x;
  caption.flags = kCaptionTextFlags;
  caption.y = SaturatedRow(item.y + kCaption1RowOffset);
  CreateText(ctx, ctx.textIndex, caption, CaptionText(ctx, item.caption1));
  caption.y = SaturatedRow(item.y + kCaption2RowOffset);
  CreateText(ctx, ctx.textIndex + 1, caption, CaptionText(ctx, item.caption2));
  ctx.traceIndex += 1;
  ctx.textIndex += 2;
}

void PlaceLabel(RenderContext& ctx, uint32_t slot) {
  const LabelLayout l = LayOutLabel(LabelSlotAt(ctx.head, slot));
  if (!l.drawn) return;
  // The text is drawn from the head record, where it stays. A slot without a
  // NUL would be read past its 5 bytes; it draws no text. A caption may have
  // cleared the hidden flag after the labels were counted: a text past the
  // list's end is not created.
  const uint8_t* chars = l.chars ? LabelSlotBytes(ctx.head, slot) + kLabelTextField : kEmptyText;
  CreateText(ctx, ctx.textIndex++, l.text, chars);
  if (l.framed) CreateLabelFrame(ctx.lists[kFrameList], ctx.frameIndex++, l.frameX, l.frameY);
}

PictureItem MakeLogoItem(RenderContext& ctx) {
  PictureItem logo{};
  logo.x = kLogoBoxX;
  std::strcpy(logo.name, "hdrlogo.gph");
  ByteStream picture{};
  int16_t width = 0, height = 0;
  if (FindDataFile(ctx.store, picture, logo.name)) {
    uint8_t size[4] = {};
    ReadBytes(picture, size, sizeof size);  // a picture shorter than its size words reads zeros
    width = static_cast<int16_t>(std::min(GetU16(size) & 0x0FFF, int{kLogoBoxWidth}));
    height = static_cast<int16_t>(std::min(GetU16(size + 2) & 0x0FFF, int{kLogoBoxHeight}));
    logo.x = static_cast<int16_t>(logo.x + (kLogoBoxWidth - width) / 2);
    logo.y = static_cast<int16_t>(logo.y + (kLogoBoxHeight - height) / 2);
  }
  logo.visibleWidth = width;
  logo.visibleRows = height;
  return logo;
}

void ComposePage(RenderContext& ctx) {
  ctx.pictureIndex = ctx.frameIndex = ctx.traceIndex = ctx.textIndex = ctx.acceptedStrokes = 0;
  const PictureItem logo = MakeLogoItem(ctx);
  CreatePictureObject(ctx.lists[kPictureList], ctx.pictureIndex, logo, ctx.store);
  ++ctx.pictureIndex;
  ComposeHeaderTexts(ctx);
  ctx.headTextsEnd = ctx.textIndex;
  // Each slot is read from the head record when its turn comes.
  for (uint32_t k = 0; k < kLabelSlots; ++k) PlaceLabel(ctx, k);
  ctx.labelTextsEnd = ctx.textIndex;
  for (uint32_t k = 0; k < kTraceSlots; ++k) CreateTrace(ctx, TraceSlotAt(ctx.head, k));
  ctx.captionTextsEnd = ctx.textIndex;
  ComposeTextItems(ctx);
  ComposePictureItems(ctx);
  ComposeLines(ctx);
}

}  // namespace pelmora
