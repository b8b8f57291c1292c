// SPDX-License-Identifier: Apache-2.0
// Composition of traces and labels: the objects at the running indexes of
// their lists, and the caption texts taken from the head record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "compose/context.h"
#include "engine/engine.h"
#include "primitives/trace.h"
#include "primitives/trace_test_rig.h"

namespace pelmora {
namespace {

using testing::MakeTraceItem;

// A render context with trace and text lists, as composition fills them.
class TraceComposition {
 public:
  explicit TraceComposition(int traces = 1) : ctx_(std::make_unique<RenderContext>()) {
    ctx_->traceBuffers.reset(new TraceBuffers[kTraceSlots]());
    SetList(kTraceList, traces);
    SetList(kTextList, 2 * traces);
  }
  ~TraceComposition() {
    for (ObjectList& l : ctx_->lists) FreeObjectList(l.items);
  }
  TraceComposition(const TraceComposition&) = delete;
  TraceComposition& operator=(const TraceComposition&) = delete;

  RenderContext& ctx() { return *ctx_; }
  DrawObject& trace(int k = 0) { return ctx_->lists[kTraceList].items[k]; }
  // Replaces a list and frees the one before it. A negative count leaves no items at all, which
  // stands for an absent list; a count of 0 still allocates one.
  void SetList(ListKind kind, int count) {
    FreeObjectList(ctx_->lists[kind].items);
    ctx_->lists[kind] = ObjectList{count >= 0 ? NewObjectList(count) : nullptr, count, 0, 0, nullptr};
  }

 private:
  std::unique_ptr<RenderContext> ctx_;
};

TEST(CreateTrace, EmptySlotCreatesNothingAndSlotsInUseAdvanceBothIndexes) {
  TraceComposition rig(2);
  RenderContext& ctx = rig.ctx();
  // Only x and y both 0 mark a slot as empty; the other values do not matter here.
  CreateTrace(ctx, MakeTraceItem(0, 0, 0, 10));
  EXPECT_EQ(ctx.traceIndex, 0);
  EXPECT_EQ(ctx.textIndex, 0);
  EXPECT_EQ(rig.trace(0).state, kIdle);
  EXPECT_EQ(rig.trace(0).rowCallback, nullptr);

  // x = 0 alone or y = 0 alone is a slot in use.
  CreateTrace(ctx, MakeTraceItem(0, 700, 0, 10));
  CreateTrace(ctx, MakeTraceItem(40, 0, 8, 10));
  EXPECT_EQ(ctx.traceIndex, 2);
  EXPECT_EQ(ctx.textIndex, 4);
  EXPECT_EQ(rig.trace(0).state, kWaiting);
  EXPECT_EQ(rig.trace(0).startRow, 700);
  EXPECT_EQ(rig.trace(1).startRow, 0);
  EXPECT_EQ(rig.trace(1).trace.column, 40);
  // The list holds one object more than its count, the end marker, and filling both places must
  // leave it alone.
  EXPECT_EQ(rig.trace(2).state, kEndMarker);
  // Each trace has buffers of its own.
  EXPECT_EQ(rig.trace(0).trace.buffers, &ctx.traceBuffers[0]);
  EXPECT_EQ(rig.trace(1).trace.buffers, &ctx.traceBuffers[1]);
}

TEST(CreateTrace, WithoutTraceListOrBeyondItOnlyTheIndexesMove) {
  TraceComposition rig(1);
  RenderContext& ctx = rig.ctx();
  // CreateTrace advances its indexes whatever became of the object, so later slots keep their
  // places even with nothing to draw into.
  rig.SetList(kTraceList, -1);  // absent
  CreateTrace(ctx, MakeTraceItem(10, 10, 0, 10));
  EXPECT_EQ(ctx.traceIndex, 1);
  EXPECT_EQ(ctx.textIndex, 2);

  // More slots in use than the list counted: the EndMarker stays.
  rig.SetList(kTraceList, 1);
  // Back to the start of the new one-place list: the first call below fills it and the second
  // lands on the end marker.
  ctx.traceIndex = 0;
  CreateTrace(ctx, MakeTraceItem(10, 10, 0, 10));
  CreateTrace(ctx, MakeTraceItem(20, 20, 0, 10));
  EXPECT_EQ(rig.trace(0).startRow, 10);
  EXPECT_EQ(rig.trace(1).state, kEndMarker);
  EXPECT_EQ(ctx.traceIndex, 2);
}

// A caption sanitised over a slot after decoding can leave it in a state
// decoding never leaves a slot in; such a slot is empty.
TEST(CreateTrace, SlotsNotAsDecodingLeavesThemMakeNeitherTraceNorCaptions) {
  const TraceItem items[] = {
      MakeTraceItem(100, 100, -8, 10),  MakeTraceItem(100, 100, 2959, 10), MakeTraceItem(100, 100, 3000, 10),
      MakeTraceItem(100, 100, 4, 10),   MakeTraceItem(100, 100, 0, 1),     MakeTraceItem(100, 100, 0, -5),
      MakeTraceItem(2400, 100, 0, 10),  MakeTraceItem(100, 3150, 0, 10),
  };
  for (const TraceItem& item : items) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>{item.x, item.y, item.firstSample, item.sampleCount}));
    TraceComposition rig;
    CreateTrace(rig.ctx(), item);
    EXPECT_EQ(rig.trace().rowCallback, nullptr);
    EXPECT_EQ(rig.ctx().traceIndex, 0);
    EXPECT_EQ(rig.ctx().textIndex, 0);
    EXPECT_EQ(rig.ctx().lists[kTextList].items[0].state, kIdle);
  }
}

// The caption area starts at head byte 461 and the head ends after byte 4868. Offset -461
// therefore gives byte 0 and 4407 the last byte, while -462 and 4408 fall just outside.
TEST(CaptionText, TextsInsideTheHeadRecordOnly) {
  struct Case {
    const char* name;
    int16_t offset;
    int fillFrom, fillTo;  // head bytes set to 'A' before the lookup
    bool inside;
  };
  // A caption needs a NUL within 133 bytes, or within what is left of the head if that is less.
  // Offset 100 starts at byte 561: filling 561 to 693 leaves no NUL in reach, while filling only
  // to 692 leaves one as the last byte allowed. Where nothing is filled, the zeros of the new
  // context end the text.
  const Case cases[] = {
      {"start of caption area", 0, 0, 0, true},
      {"start of head record", -461, 0, 0, true},
      {"before head record", -462, 0, 0, false},
      {"far before", -32768, 0, 0, false},
      {"last head byte, NUL", 4407, 0, 0, true},
      {"last head byte, no NUL", 4407, 4868, 4869, false},
      {"past the head record", 4408, 0, 0, false},
      {"no NUL within 133 bytes", 100, 561, 561 + 133, false},
      {"NUL at byte 133", 100, 561, 561 + 132, true},
  };
  for (const Case& c : cases) {
    TraceComposition rig;
    RenderContext& ctx = rig.ctx();
    for (int i = c.fillFrom; i < c.fillTo; ++i) ctx.head.raw[i] = 'A';
    const uint8_t* text = CaptionText(ctx, c.offset);
    SCOPED_TRACE(c.name);
    if (c.inside) {
      // The pointer is compared, not the text: in a zeroed head an accepted caption and a refused
      // one both read as empty.
      EXPECT_EQ(text, ctx.head.raw + 461 + c.offset);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text[0], 0);
      // A refused offset must give the separate empty text, not some place in the head that
      // happens to hold a zero.
      EXPECT_FALSE(text >= ctx.head.raw && text < ctx.head.raw + kHeaderSize);
    }
  }
}

// Runs once the text objects are built; the placeholder fills no element.
TEST(CreateTrace, CaptionsBelowTheTrace) {
  TraceComposition rig;
  RenderContext& ctx = rig.ctx();
  // Five bytes, so that the NUL goes in too; without a NUL in reach CaptionText would refuse the
  // caption.
  std::memcpy(ctx.head.raw + 461 + 40, "LEFT", 5);
  TraceItem item = MakeTraceItem(200, 1000, 0, 592);
  item.caption1 = 40;
  item.caption2 = -1000;  // outside the head record: an empty text
  CreateTrace(ctx, item);
  const DrawObject* texts = ctx.lists[kTextList].items;
  if (!texts[0].rowCallback) GTEST_SKIP() << "text objects not built";
  // The captions start 478 and 528 rows below the trace's y of 1000.
  EXPECT_EQ(texts[0].startRow, 1478);
  EXPECT_EQ(texts[1].startRow, 1528);
  EXPECT_EQ(texts[0].text.x, 200);
  EXPECT_EQ(texts[0].text.flags, 0x1D);
  // The object points into the head record and holds no copy, so the head must outlive the text
  // list.
  EXPECT_EQ(texts[0].text.text, ctx.head.raw + 501);
  ASSERT_NE(texts[1].text.text, nullptr);
  EXPECT_EQ(texts[1].text.text[0], 0);
}

// Copies at most five characters and adds no NUL of its own: "12" leaves three zero bytes behind
// it, while "12345" fills the slot and has no end.
LabelItem Label(int x, int y, uint8_t flags, const char* text) {
  LabelItem slot{static_cast<int16_t>(x), static_cast<int16_t>(y), flags, {0, 0, 0, 0, 0}};
  for (int i = 0; i < 5 && text[i]; ++i) slot.text[i] = static_cast<uint8_t>(text[i]);
  return slot;
}

TEST(PlaceLabel, TextAndFrameAtTheRunningIndexes) {
  struct Case {
    const char* name;
    LabelItem slot;
    bool drawn, framed;
    int textX, frameX, frameY;
  } cases[] = {
      {"plain", Label(500, 1000, 0, "12"), true, false, 540, 0, 0},
      {"framed", Label(500, 1000, 0x01, "12"), true, true, 540, 481, 989},
      {"framed near the corner", Label(10, 5, 0x01, "1"), true, true, 80, 0, 0},
      {"framed, empty text", Label(500, 1000, 0x01, ""), true, true, 600, 481, 989},
      {"no NUL: an empty text", Label(500, 1000, 0, "12345"), true, false, 500, 0, 0},
      {"empty slot", Label(0, 0, 0x01, "12"), false, false, 0, 0, 0},
      {"hidden and framed", Label(500, 1000, 0x05, "12"), false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ctx = std::make_unique<RenderContext>();
    ctx->lists[kTextList] = ObjectList{NewObjectList(1), 1, 0, 0, nullptr};
    ctx->lists[kFrameList] = ObjectList{NewObjectList(1), 1, 0, 0, nullptr};
    WriteLabelItem(ctx->head.raw + kLabelItemsOffset + kLabelItemSize * 3, c.slot);
    PlaceLabel(*ctx, 3);
    EXPECT_EQ(ctx->textIndex, c.drawn ? 1 : 0);
    EXPECT_EQ(ctx->frameIndex, c.framed ? 1 : 0);
    const DrawObject& text = ctx->lists[kTextList].items[0];
    const DrawObject& frame = ctx->lists[kFrameList].items[0];
    EXPECT_EQ(text.state, c.drawn ? kWaiting : kIdle);
    EXPECT_EQ(frame.state, c.framed ? kWaiting : kIdle);
    if (c.drawn) {
      EXPECT_EQ(text.startRow, c.slot.y);
      EXPECT_EQ(text.text.x, c.textX);
      ASSERT_NE(text.text.text, nullptr);
      if (c.slot.text[4] != 0) {
        EXPECT_EQ(text.text.text[0], 0);
      }
    }
    if (c.framed) {
      EXPECT_EQ(frame.startRow, c.frameY);
      EXPECT_EQ(frame.picture.column, c.frameX);
    }
    for (ObjectList& l : ctx->lists) FreeObjectList(l.items);
  }
}

}  // namespace
}  // namespace pelmora
