// SPDX-License-Identifier: Apache-2.0
// All state of one render. Nothing of a render lives outside this object,
// so renders on several threads do not meet.
#pragma once
#include <cstdint>
#include <memory>

#include "datafiles/data_file_store.h"
#include "engine/engine.h"
#include "pelmora/render.h"
#include "report/byte_stream.h"
#include "report/decoded_report.h"
#include "report/records.h"
#include "text/text_object.h"

namespace pelmora {

// The row loop (lists, row buffer, output) and what decoding and
// composition keep beside it.
struct RenderContext : RowLoop {
  ByteStream report;
  ReportHead head;
  DecodeResults decode;
  DataFolders folders;
  DataFileStore store;
  TextSources texts;
  // Running indexes of composition.
  int32_t pictureIndex, frameIndex, traceIndex, textIndex;
  // The text index after the header texts, the labels and the traces: what
  // each text of the list is, for the page's text.
  int32_t headTextsEnd, labelTextsEnd, captionTextsEnd;
  // One a trace slot, made by PreparePage for a page with traces (161 KB
  // that the page's text, which draws none, does without).
  std::unique_ptr<TraceBuffers[]> traceBuffers;
};

// The three steps of RenderPage. PreparePage reads and decodes the report,
// loads the data files and composes the page into the lists; it returns
// kStatusOk or the refusal, may throw std::bad_alloc and never writes the
// raster. RunRows renders rows 0 to 3149 into the raster and allocates
// nothing. ReleaseRender frees what the render holds.
int16_t PreparePage(RenderContext& ctx, uint8_t* raster, const uint8_t* fileBytes, uint32_t fileSize, bool eightBit,
                    const DataFolders& folders);
void RunRows(RenderContext& ctx);
void ReleaseRender(RenderContext& ctx);

// The captions composition draws before the patient name, ID and exam date.
inline constexpr uint8_t kNameCaption[] = "     Name: ";
inline constexpr uint8_t kIdCaption[] = "     ID #: ";
inline constexpr uint8_t kDateCaption[] = "Exam Date: ";

// Points ctx's data file store at a copy of folders kept in ctx.
void UseDataFolders(RenderContext& ctx, const DataFolders& folders);

// Creates every drawing object of the page from the decode results.
void ComposePage(RenderContext& ctx);
// The header logo's picture item, centred by its size in the 300 x 200 box at (2100, 0).
PictureItem MakeLogoItem(RenderContext& ctx);
// Creates the trace of one slot at ctx.traceIndex and its two captions at
// ctx.textIndex; an empty slot (x = y = 0) and one that fails
// TraceSlotNormal create nothing. Otherwise the trace index advances by 1 and
// the text index by 2.
void CreateTrace(RenderContext& ctx, const TraceItem& item);
// The caption text at offset from the caption area: a NUL-terminated string
// inside the head record, or an empty text when it would start or run outside it.
const uint8_t* CaptionText(const RenderContext& ctx, int16_t offset);
const uint8_t* CaptionText(const ReportHead& head, int16_t offset);
// Label slot `slot` of ctx.head as it stands: a text and, when framed, a
// label frame, at the running text and frame indexes of ctx.
void PlaceLabel(RenderContext& ctx, uint32_t slot);

}  // namespace pelmora
