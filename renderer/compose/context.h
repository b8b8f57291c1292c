// All state of one render. Nothing of a render lives outside this object,
// so renders on several threads do not meet.
#pragma once
#include <cstdint>
#include <vector>

#include "datafiles/data_file_store.h"
#include "engine/draw_object.h"
#include "pelmora/render.h"
#include "report/byte_stream.h"
#include "report/records.h"

namespace pelmora {

enum ListKind { kPictureList = 0, kFrameList, kTraceList, kLineList, kTextList, kListKinds };

struct ObjectList {
  DrawObject* items;  // null: the list is absent
  int32_t count;      // elements before the EndMarker
  int32_t cursor;
  int32_t walkEnd;
  // Optional, count + 1 links: the walk of a row jumps over elements that can
  // never paint again, so that a list of many finished or unfilled objects
  // costs little on every later row. Null: every element is walked.
  int32_t* skip;
};

// One page row wide each, indexed by page column.
struct TraceBuffers {
  uint8_t curve[kPageWidth];
  uint8_t envelopeA[kPageWidth];
  uint8_t envelopeB[kPageWidth];
  uint8_t staged[kPageWidth];
};

// Largest number of objects in one list; counts are 16-bit in the format.
constexpr int32_t kMaxListObjects = 32767;

struct DecodeResults {
  int32_t textCount, frameCount, traceCount, pictureCount, strokeCount;
  std::vector<TextItem> textItems;    // textItemCount + 1, last one zero
  int32_t textItemCount;
  std::vector<uint8_t> pool;          // sanitised string pool plus one closing NUL
  int32_t poolSize;                   // bytes of the pool proper; a text offset may equal it
  bool hasPool;
  std::vector<PictureItem> pictureItems;  // pictureItemCount + 1, last one zero
  int32_t pictureItemCount;
  uint32_t lineRecordsStart;
  int32_t lineRecordCount;
  bool hasSpectralBlock;
  std::vector<uint8_t> spectralBlock;  // kSpectralBlockSize bytes when present
};

struct ReportHead {
  uint8_t raw[kHeaderSize];  // head record bytes; texts sanitised and samples rescaled in place
  TraceItem traces[kTraceSlots];
  LabelItem labels[kLabelSlots];
  uint32_t textItemsOffset;
  int16_t textItemCount;
  uint32_t pictureItemsOffset;
  int16_t pictureItemCount;
  uint32_t chunkChainOffset;
};

struct RenderContext {
  ByteStream report;
  ReportHead head;
  DecodeResults decode;
  DataFolders folders;
  DataFileStore store;
  ByteStream fonts[6];  // cournor, courbld, gothnor, gothbld, compnor, compbld
  GlyphRowMasks fontRowMasks[6];  // of the fonts above, made when first needed
  std::vector<uint16_t> poolCodeRuns;  // colour-code runs of decode.pool, made with the first pool text
  ObjectList lists[kListKinds];
  // Running indexes of composition.
  int32_t pictureIndex, frameIndex, traceIndex, textIndex, acceptedStrokes;
  alignas(32) uint8_t scanline[kPageWidth];
  uint8_t* outputRow;  // memory row of the next page row; null after the last
  uint32_t rowStride;
  bool eightBit;
  uint8_t* raster;  // first byte of the page raster memory, the last memory row written
  bool rowBlank;    // RenderRow ran no row operation: the row buffer is all background; EmitRow clears it
  // The row buffer still holds the background of a row that no object
  // painted, so the next row need not clear it again.
  bool scanlineBlank;
  TraceBuffers traceBuffers[kTraceSlots];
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

// Validates and normalises the report whose head record ctx.head.raw holds and
// counts the objects of each list; false refuses the file.
bool DecodeReport(RenderContext& ctx);
// Line record k of the report, read afresh from the file and normalised;
// false when the file ends inside it (records after it do not exist).
bool ReadLineRecordAt(RenderContext& ctx, int32_t k, LineRecord& record);
// Creates every drawing object of the page from the decode results.
void ComposePage(RenderContext& ctx);
// The header logo's picture item, centred by its size in the 300 x 200 box at (2100, 0).
PictureItem MakeLogoItem(RenderContext& ctx);

}  // namespace pelmora
