// SPDX-License-Identifier: Apache-2.0
// What the decoding pass makes of a report: the head record with its slots,
// and the counts, items, string pool and spectral block that composition uses.
#pragma once
#include <cstdint>
#include <vector>

#include "pelmora/render.h"
#include "report/byte_stream.h"
#include "report/records.h"

namespace pelmora {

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

// The head record. Decoding normalises its texts, label slots and trace
// slots in place and rescales its samples there; what composition and the
// traces draw is read from these bytes.
struct ReportHead {
  uint8_t raw[kHeaderSize];
  uint32_t textItemsOffset;
  int16_t textItemCount;
  uint32_t pictureItemsOffset;
  int16_t pictureItemCount;
  uint32_t chunkChainOffset;
};

// Trace slot k and label slot k as the head record holds them now. A trace
// caption is sanitised in place after the slots before it were normalised,
// and its 133 bytes may lie over slots; so each step reads a slot when it
// comes to it instead of keeping a copy.
inline uint8_t* TraceSlotBytes(ReportHead& head, uint32_t k) { return head.raw + kTraceItemsOffset + kTraceItemSize * k; }
inline uint8_t* LabelSlotBytes(ReportHead& head, uint32_t k) { return head.raw + kLabelItemsOffset + kLabelItemSize * k; }
inline TraceItem TraceSlotAt(const ReportHead& head, uint32_t k) {
  return ReadTraceItem(head.raw + kTraceItemsOffset + kTraceItemSize * k);
}
inline LabelItem LabelSlotAt(const ReportHead& head, uint32_t k) {
  return ReadLabelItem(head.raw + kLabelItemsOffset + kLabelItemSize * k);
}

// Validates and normalises the report in file whose head record head.raw
// holds, and counts the objects of each list into decode; false refuses the
// file. Moves file's read position.
bool DecodeReport(ByteStream& file, ReportHead& head, DecodeResults& decode);
// The first steps of DecodeReport alone: the signature, the head texts, the
// label and trace slots, and the offsets and counts of the head record read
// after them. false refuses the file.
bool DecodeHead(ReportHead& head, DecodeResults& decode);
// How many bytes from head.textItemsOffset on the text items and their pool
// take, as DecodeReport reads them (the file may end before).
uint64_t TextItemsSpanSize(const ReportHead& head);
// What DecodeReport decodes of the texts only: DecodeHead, then the text
// items and pool from items: the whole report (wholeFile), or a copy of its
// bytes from head.textItemsOffset on (TextItemsSpanSize of them, or fewer
// where the file ends). The other items, the chunk chain and the samples
// are left.
bool DecodeReportTexts(ByteStream& items, bool wholeFile, ReportHead& head, DecodeResults& decode);
// The second part of DecodeReportTexts alone, after DecodeHead of head and
// decode: the text items and pool.
bool DecodeReportTextItems(ByteStream& items, bool wholeFile, const ReportHead& head, DecodeResults& decode);
// Line record k of the report, read afresh from the file and normalised;
// false when the file ends inside it (records after it do not exist).
bool ReadLineRecordAt(ByteStream& file, const DecodeResults& decode, int32_t k, LineRecord& record);

// The spectral block when the report carries a whole one, else null.
inline const uint8_t* SpectralBlock(const DecodeResults& decode) {
  return decode.hasSpectralBlock && decode.spectralBlock.size() >= kSpectralBlockSize ? decode.spectralBlock.data()
                                                                                      : nullptr;
}

}  // namespace pelmora
