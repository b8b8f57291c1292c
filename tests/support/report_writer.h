// SPDX-License-Identifier: Apache-2.0
// Builds report file bytes field by field, for tests, sample reports and fuzz
// seeds. Offsets and counts are computed by Build(); each can be overridden to
// make broken files on purpose.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::testing {

struct TraceSlot {
  int16_t x = 0, y = 0;
  int16_t firstSample = 0, sampleCount = 2;
  uint8_t referenceLevel = 0, flags = 0;
  int16_t cursor1 = -1, cursor2 = -1;
  int16_t caption1 = 0, caption2 = 0;  // offsets from byte 461
};

struct LabelSlot {
  int16_t x = 0, y = 0;
  uint8_t flags = 0;
  std::string text;  // up to 4 characters
};

struct PictureSpec {
  int16_t x = 0, y = 0;
  std::string name;
  uint8_t mirrorMode = 0;
  int16_t mirrorGap = 0;
  int16_t width = 0, height = 0;
  int16_t leftSkip = 0, topSkip = 0;
  int16_t visibleWidth = 0, visibleRows = 0;
};

struct LineSpec {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int16_t clipLeft = 11, clipTop = 216, clipRight = 2388, clipBottom = 3138;
  uint8_t style = 0x17;  // one stroke, black
  uint8_t markers = 0;
};

class ReportWriter {
 public:
  ReportWriter();

  // The head record bytes, for direct edits.
  std::vector<uint8_t>& head() { return head_; }

  void SetHeadText(uint32_t offset, uint32_t size, std::string_view text);  // no NUL when text fills size
  void SetPatientName(std::string_view t) { SetHeadText(32, 30, t); }
  void SetPatientId(std::string_view t) { SetHeadText(62, 30, t); }
  void SetExamDate(std::string_view t) { SetHeadText(92, 22, t); }
  void SetLeftLine4(std::string_view t) { SetHeadText(114, 41, t); }
  void SetRightLine(int n, std::string_view t);  // n = 1..4

  // Appends a NUL-terminated caption to the caption area; returns its offset from byte 461.
  int16_t AddCaption(std::string_view text);
  void SetTrace(int slot, const TraceSlot& trace);
  void SetSample(int index, uint8_t value) { head_[1261 + index] = value; }
  void SetHighlight(int index, bool on);
  void SetLabel(int slot, const LabelSlot& label);

  // Text items: the text goes into the string pool (shared when equal).
  void AddText(int16_t x, int16_t y, uint8_t flags, std::string_view text);
  void AddTextAtOffset(int16_t x, int16_t y, uint8_t flags, int16_t textOffset);
  std::vector<uint8_t>& pool() { return pool_; }

  void AddPicture(const PictureSpec& picture);
  void AddLine(const LineSpec& line);
  void SetSpectralBlock(std::vector<uint8_t> block);  // 236800 bytes
  // Spectral block helpers (block must be set): envelope A/B and 4-bit cells.
  void SetEnvelope(int which, int index, uint8_t value);
  void SetCell(int index, int cell, uint8_t level);  // cell 0 = low nibble of byte 0

  // Overrides of the computed head fields.
  std::optional<uint32_t> textItemsOffset, pictureItemsOffset, chunkChainOffset;
  std::optional<int16_t> textItemCount, pictureItemCount, lineRecordCount;

  std::vector<uint8_t> Build() const;

  static void PutI16(std::vector<uint8_t>& b, size_t at, int16_t v);
  static void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v);

 private:
  std::vector<uint8_t> head_;
  size_t captionEnd_ = 0;
  std::vector<uint8_t> textItems_;
  std::vector<uint8_t> pool_;
  std::vector<uint8_t> pictures_;
  std::vector<uint8_t> lines_;
  std::vector<uint8_t> spectral_;
};

}  // namespace pelmora::testing
