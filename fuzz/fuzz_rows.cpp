// SPDX-License-Identifier: Apache-2.0
// pelmora-fuzz-rows: one primitive at a time, made from a fuzzed item by its
// own creator and drawn by its row operation, without a report around it.
// The input is
//   byte 0     the primitive (modulo 4): 0 line strokes, 1 trace (waveform,
//              or spectral with cell or envelope flags), 2 label (text and
//              frame), 3 text
//   then       its record: a line record (normalised, as the decoder does),
//              a trace slot, a label slot, or a text item and its string
//   the rest   traces: the head record from its sample area on (samples,
//              highlight bits), then the spectral block
// Items are used as read otherwise, without the decoder's clamps, so the row
// operations meet harder input than a report gives them. Rows are drawn from
// the first object's start row for as long as a trace is tall.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/data_file_store.h"
#include "engine/engine.h"
#include "primitives/line_stroke.h"
#include "primitives/picture.h"
#include "primitives/trace.h"
#include "report/decoded_report.h"
#include "report/line_records.h"
#include "report/records.h"
#include "text/text_object.h"

using namespace pelmora;

namespace {

constexpr int kRows = 600;

struct Lists {
  RowLoop& loop;
  explicit Lists(RowLoop& l) : loop(l) {}
  ObjectList& Make(ListKind kind, int32_t count) {
    ObjectList& list = loop.lists[kind];
    list.items = NewObjectList(count);
    list.count = count;
    return list;
  }
  ~Lists() {
    for (ObjectList& l : loop.lists) FreeObjectList(l.items);
  }
};

// The built-in fonts, loaded once.
TextSources& Fonts() {
  static TextSources* sources = [] {
    auto* s = new TextSources();
    DataFileStore store;
    LoadFonts(*s, store);  // built-in copies: they stay valid after the store goes
    ReleaseDataFiles(store);
    return s;
  }();
  return *sources;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static auto* loop = new RowLoop();
  static auto* buffers = new TraceBuffers();
  static std::vector<uint8_t> head(kHeaderSize), spectral(kSpectralBlockSize);
  *loop = RowLoop{};
  Lists lists(*loop);
  const uint8_t* p = data + 1;
  const size_t n = size - 1;
  std::string text;  // must outlive the rows
  static const DecodeResults noPool{};

  switch (data[0] % 4) {
    case 0: {
      if (n < kLineRecordSize) return 0;
      LineRecord record = ReadLineRecord(p);
      NormalizeLineRecord(record);
      ObjectList& list = lists.Make(kLineList, StrokeCount(record.style));
      BuildLineStrokes(list, loop->acceptedStrokes, record);
      SortObjectList(list.items, std::clamp(loop->acceptedStrokes, 0, list.count));
      break;
    }
    case 1: {
      if (n < kTraceItemSize) return 0;
      const TraceItem item = ReadTraceItem(p);
      std::fill(head.begin(), head.end(), 0);
      const size_t samples = std::min<size_t>(n - kTraceItemSize, kHeaderSize - kSampleAreaOffset);
      std::memcpy(head.data() + kSampleAreaOffset, p + kTraceItemSize, samples);
      const size_t block = std::min<size_t>(n - kTraceItemSize - samples, kSpectralBlockSize);
      std::fill(spectral.begin(), spectral.end(), 0);
      std::memcpy(spectral.data(), p + kTraceItemSize + samples, block);
      CreateTraceObject(lists.Make(kTraceList, 1), 0, item, head.data(), spectral.data(), buffers);
      break;
    }
    case 2: {
      if (n < kLabelItemSize) return 0;
      const LabelItem slot = ReadLabelItem(p);
      const LabelLayout l = LayOutLabel(slot);
      if (!l.drawn) return 0;
      // As composition does: a slot without a NUL in its five bytes draws no text.
      if (l.chars) text.assign(reinterpret_cast<const char*>(l.chars));
      CreateTextObject(lists.Make(kTextList, 1), 0, Fonts(), noPool, l.text,
                       reinterpret_cast<const uint8_t*>(text.c_str()));
      if (l.framed) CreateLabelFrame(lists.Make(kFrameList, 1), 0, l.frameX, l.frameY);
      break;
    }
    default: {
      if (n < kTextItemSize) return 0;
      const TextItem item = ReadTextItem(p);
      text.assign(reinterpret_cast<const char*>(p + kTextItemSize), n - kTextItemSize);
      CreateTextObject(lists.Make(kTextList, 1), 0, Fonts(), noPool, item,
                       reinterpret_cast<const uint8_t*>(text.c_str()));
      break;
    }
  }
  int first = 0;
  for (const ObjectList& l : loop->lists)
    if (l.items && l.count > 0) first = l.items[0].startRow;
  first = std::clamp(first, 0, kPageHeight - kRows);
  ResetListCursors(*loop);
  for (int row = first; row < first + kRows; ++row) RenderRow(*loop, static_cast<int16_t>(row));
  return 0;
}
