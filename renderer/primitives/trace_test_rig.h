// SPDX-License-Identifier: Apache-2.0
// A row loop with a trace list and the head record and spectral block that
// traces read, for driving traces row by row.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "primitives/trace.h"
#include "report/decoded_report.h"

namespace pelmora::testing {

inline TraceItem MakeTraceItem(int16_t x, int16_t y, int16_t firstSample, int16_t count, uint8_t flags = 0,
                               uint8_t reference = 0, int16_t cursor1 = -1, int16_t cursor2 = -1) {
  TraceItem item{};
  item.x = x;
  item.y = y;
  item.firstSample = firstSample;
  item.sampleCount = count;
  item.flags = flags;
  item.referenceLevel = reference;
  item.cursor1 = cursor1;
  item.cursor2 = cursor2;
  return item;
}

using Row = std::vector<uint8_t>;

// What a trace is made from and paints into; outputRow follows the row buffer.
struct TraceScene : RowLoop {
  ReportHead head;
  DecodeResults decode;
  TraceBuffers traceBuffers[kTraceSlots];
  int32_t traceIndex;  // the next trace list element, as composition counts
};

class TraceRig {
 public:
  explicit TraceRig(int traces = 1) : ctx_(std::make_unique<TraceScene>()) { SetList(kTraceList, traces); }
  ~TraceRig() {
    for (ObjectList& l : ctx_->lists) FreeObjectList(l.items);
  }
  TraceRig(const TraceRig&) = delete;
  TraceRig& operator=(const TraceRig&) = delete;

  TraceScene& ctx() { return *ctx_; }
  DrawObject& trace(int k = 0) { return ctx_->lists[kTraceList].items[k]; }

  void SetList(ListKind kind, int count) {
    FreeObjectList(ctx_->lists[kind].items);
    ctx_->lists[kind] = ObjectList{count >= 0 ? NewObjectList(count) : nullptr, count, 0, 0, nullptr};
  }
  void Sample(int i, uint8_t v) { ctx_->head.raw[kSampleAreaOffset + i] = v; }
  void Samples(int first, int count, uint8_t v) {
    for (int i = first; i < first + count; ++i) Sample(i, v);
  }
  void Highlight(int i) {
    ctx_->head.raw[kHighlightAreaOffset + i / 8] = static_cast<uint8_t>(ctx_->head.raw[kHighlightAreaOffset + i / 8] | (0x80 >> (i % 8)));
  }
  std::vector<uint8_t>& Block() {
    ctx_->decode.hasSpectralBlock = true;
    ctx_->decode.spectralBlock.resize(kSpectralBlockSize);
    return ctx_->decode.spectralBlock;
  }

  // The trace of a slot in use at the next element, with buffers of its own.
  void Create(const TraceItem& item) {
    if (!TraceSlotUsed(item)) return;
    const int32_t k = ctx_->traceIndex++;
    TraceBuffers* buffers = k < static_cast<int32_t>(kTraceSlots) ? &ctx_->traceBuffers[k] : nullptr;
    CreateTraceObject(ctx_->lists[kTraceList], k, item, ctx_->head.raw, SpectralBlock(ctx_->decode), buffers);
  }

  // Creates the items in order, then renders page rows [first, last].
  std::vector<Row> Render(const std::vector<TraceItem>& items, int first, int last) {
    for (const TraceItem& item : items) Create(item);
    ResetListCursors(*ctx_);
    std::vector<Row> rows;
    for (int r = first; r <= last; ++r) {
      RenderRow(*ctx_, static_cast<int16_t>(r));
      rows.emplace_back(ctx_->scanline, ctx_->scanline + kPageWidth);
    }
    return rows;
  }

 private:
  std::unique_ptr<TraceScene> ctx_;
};

// Columns of row holding value, in [from, to).
inline std::vector<int> ColumnsWith(const Row& row, uint8_t value, int from = 0, int to = kPageWidth) {
  std::vector<int> columns;
  for (int c = from; c < to; ++c) {
    if (row[c] == value) columns.push_back(c);
  }
  return columns;
}

inline bool AllEqual(const Row& row, int from, int to, uint8_t value) {
  for (int c = from; c < to; ++c) {
    if (row[c] != value) return false;
  }
  return true;
}

}  // namespace pelmora::testing
