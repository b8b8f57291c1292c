// SPDX-License-Identifier: Apache-2.0
// RenderPage: one complete render, from report bytes to page raster. All its
// state lives in one heap-allocated RenderContext that is released before it
// returns, so renders on several threads never meet.
#include <algorithm>
#include <memory>
#include <new>

#include "compose/context.h"
#include "compose/platform_folders.h"
#include "engine/engine.h"
#include "text/text_object.h"

namespace pelmora {

namespace {

void AllocateLists(RenderContext& ctx) {
  const DecodeResults& d = ctx.decode;
  int32_t counts[kListKinds] = {};
  counts[kPictureList] = d.pictureCount;
  counts[kFrameList] = d.frameCount;
  counts[kTraceList] = d.traceCount;
  counts[kLineList] = d.strokeCount;
  counts[kTextList] = d.textCount;
  for (int k = 0; k < kListKinds; ++k) {
    ObjectList& l = ctx.lists[k];
    l = ObjectList{NewObjectList(counts[k]), counts[k], 0, 0, nullptr};
    if (!l.items) {
      l.count = 0;  // absent: its creator does nothing and the engine skips it
      continue;
    }
    l.live = NewLiveIndex(l.count);  // without it every element is walked: slower, same page
  }
}

void SortLists(RenderContext& ctx) {
  for (int k = 0; k < kListKinds; ++k) {
    ObjectList& l = ctx.lists[k];
    // The line list holds only the strokes that survived clipping.
    const int32_t filled = (k == kLineList) ? std::clamp(ctx.acceptedStrokes, 0, l.count) : l.count;
    SortObjectList(l.items, filled);
  }
}

}  // namespace

void ReleaseRender(RenderContext& ctx) {
  for (ObjectList& l : ctx.lists) {
    FreeObjectList(l.items);
    FreeLiveIndex(l.live);
    l = ObjectList{};
  }
  ReleaseDataFiles(ctx.store);
}

void UseDataFolders(RenderContext& ctx, const DataFolders& folders) {
  ctx.folders = folders;
  ctx.store.graphicFolder = &ctx.folders.graphic;
  ctx.store.programFolder = &ctx.folders.program;
}

int16_t PreparePage(RenderContext& ctx, uint8_t* raster, const uint8_t* fileBytes, uint32_t fileSize, bool eightBit,
                    const DataFolders& folders) {
  UseDataFolders(ctx, folders);
  ctx.report = MakeStream(fileBytes, fileSize);
  ctx.decode.hasSpectralBlock = false;
  if (ReadBytes(ctx.report, ctx.head.raw, kHeaderSize) < kHeaderSize) return kStatusTooShort;
  if (!DecodeReport(ctx.report, ctx.head, ctx.decode)) return kStatusInvalid;
  // Without memory for them the page lacks its traces, as without their list.
  if (ctx.decode.traceCount > 0 && !ctx.traceBuffers)
    ctx.traceBuffers.reset(new (std::nothrow) TraceBuffers[kTraceSlots]());
  LoadFonts(ctx.texts, ctx.store);
  AllocateLists(ctx);
  ctx.eightBit = eightBit;
  ctx.rowStride = eightBit ? kColourRowBytes : kGreyRowBytes;
  ctx.raster = raster;
  ctx.outputRow = raster + static_cast<size_t>(kPageHeight - 1) * ctx.rowStride;  // bottom-up
  ComposePage(ctx);
  SortLists(ctx);
  ResetListCursors(ctx);
  return kStatusOk;
}

void RunRows(RenderContext& ctx) {
  for (int row = 0; row < kPageHeight; ++row) {
    const bool painted = PaintRow(ctx, static_cast<int16_t>(row));
    EmitRow(ctx);
    if (!painted && NothingLeftToPaint(ctx)) {
      // Every later row is background: written out without walking the lists.
      for (int rest = row + 1; rest < kPageHeight; ++rest) {
        ctx.rowBlank = true;
        EmitRow(ctx);
      }
      return;
    }
  }
}

DataFolders DefaultDataFolders() {
  DataFolders folders;
  folders.graphic = DefaultGraphicFolder();
  folders.program = ExecutableFolder();
  return folders;
}

int16_t RenderPage(uint8_t* raster, const uint8_t* fileBytes, uint32_t fileSize, int eightBit) {
  return RenderPage(raster, fileBytes, fileSize, eightBit, DefaultDataFolders());
}

int16_t RenderPage(uint8_t* raster, const uint8_t* fileBytes, uint32_t fileSize, int eightBit,
                   const DataFolders& folders) {
  if (!fileBytes) fileSize = 0;
  if (fileSize < kHeaderSize) return kStatusTooShort;  // nothing loaded, nothing to release
  std::unique_ptr<RenderContext> owner(new (std::nothrow) RenderContext());
  // Without memory for the render, or without a raster, nothing can be
  // rendered; the caller's raster stays untouched.
  if (!owner || !raster) return kStatusInvalid;
  RenderContext& ctx = *owner;
  int16_t status = kStatusInvalid;
  try {
    status = PreparePage(ctx, raster, fileBytes, fileSize, eightBit != 0, folders);
    // Only the preparation allocates; the row loop, which alone writes the
    // raster, allocates nothing, so a refusal leaves the raster untouched.
    if (status == kStatusOk) RunRows(ctx);
  } catch (const std::bad_alloc&) {
    status = kStatusInvalid;
  }
  ReleaseRender(ctx);
  return status;
}

}  // namespace pelmora
