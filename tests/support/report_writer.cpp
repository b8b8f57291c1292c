// SPDX-License-Identifier: Apache-2.0
#include "report_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pelmora::testing {

namespace {
constexpr size_t kHead = 4869;
constexpr size_t kSpectral = 236800;

// The whole field is cleared first, so a shorter text leaves nothing of an earlier one. A longer
// text is cut to size.
void PutBytes(std::vector<uint8_t>& b, size_t at, std::string_view s, size_t size) {
  std::fill(b.begin() + at, b.begin() + at + size, 0);
  std::memcpy(b.data() + at, s.data(), std::min(s.size(), size));
}
}  // namespace

// Low byte first; negative values go out in two's complement, so -2 becomes FE FF.
void ReportWriter::PutI16(std::vector<uint8_t>& b, size_t at, int16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

void ReportWriter::PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

ReportWriter::ReportWriter() : head_(kHead, 0) {
  head_[0] = 0xFE;
  head_[1] = 1;
}

void ReportWriter::SetHeadText(uint32_t offset, uint32_t size, std::string_view text) {
  PutBytes(head_, offset, text, size);
}

void ReportWriter::SetRightLine(int n, std::string_view t) {
  static constexpr uint32_t kOffsets[4] = {2, 155, 185, 215};
  if (n < 1 || n > 4) throw std::out_of_range("right line");
  SetHeadText(kOffsets[n - 1], 30, t);
}

int16_t ReportWriter::AddCaption(std::string_view text) {
  // The extra 1 is the closing NUL. The area ends at 461 + 800 = 1261, where the samples begin, so
  // a longer caption would overwrite them.
  if (captionEnd_ + text.size() + 1 > 800) throw std::length_error("caption area full");
  const size_t at = captionEnd_;
  std::memcpy(head_.data() + 461 + at, text.data(), text.size());
  head_[461 + at + text.size()] = 0;
  captionEnd_ += text.size() + 1;
  return static_cast<int16_t>(at);
}

// The slot is not checked and must be 0 to 11: twelve slots of 18 bytes fill the space from 245 to
// the caption area at 461.
void ReportWriter::SetTrace(int slot, const TraceSlot& t) {
  const size_t at = 245 + 18 * static_cast<size_t>(slot);
  PutI16(head_, at, t.x);
  PutI16(head_, at + 2, t.y);
  PutI16(head_, at + 4, t.firstSample);
  PutI16(head_, at + 6, t.sampleCount);
  head_[at + 8] = t.referenceLevel;
  head_[at + 9] = t.flags;
  PutI16(head_, at + 10, t.cursor1);
  PutI16(head_, at + 12, t.cursor2);
  PutI16(head_, at + 14, t.caption1);
  PutI16(head_, at + 16, t.caption2);
}

// Bits run from the highest down: index 10 is bit 0x20 of byte 4222. Indexes 0 to 2959 fit before
// the labels at 4591.
void ReportWriter::SetHighlight(int index, bool on) {
  uint8_t& byte = head_[4221 + index / 8];
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (index % 8));
  byte = on ? (byte | bit) : (byte & ~bit);
}

// The slot must be 0 to 25: 26 slots of 10 bytes end at 4851, where the offsets and counts written
// by Build begin. A text of five characters fills its field and leaves no NUL.
void ReportWriter::SetLabel(int slot, const LabelSlot& l) {
  const size_t at = 4591 + 10 * static_cast<size_t>(slot);
  PutI16(head_, at, l.x);
  PutI16(head_, at + 2, l.y);
  head_[at + 4] = l.flags;
  PutBytes(head_, at + 5, l.text, 5);
}

// The offset is stored unchecked, so a test can point an item at any place, inside the pool or
// not.
void ReportWriter::AddTextAtOffset(int16_t x, int16_t y, uint8_t flags, int16_t textOffset) {
  const size_t at = textItems_.size();
  textItems_.resize(at + 7);
  PutI16(textItems_, at, x);
  PutI16(textItems_, at + 2, y);
  textItems_[at + 4] = flags;
  PutI16(textItems_, at + 5, textOffset);
}

void ReportWriter::AddText(int16_t x, int16_t y, uint8_t flags, std::string_view text) {
  // Share an equal text already in the pool.
  size_t offset = pool_.size();
  // The strict bound leaves room for the NUL that the match reads after the text.
  for (size_t i = 0; i + text.size() < pool_.size(); ++i) {
    // A match must start an entry and end at its NUL. Without the first test "Arm" would share the
    // tail of "Left Arm"; without the last, "Left" would match its beginning.
    if ((i == 0 || pool_[i - 1] == 0) && std::memcmp(pool_.data() + i, text.data(), text.size()) == 0 &&
        pool_[i + text.size()] == 0) {
      offset = i;
      break;
    }
  }
  if (offset == pool_.size()) {
    pool_.insert(pool_.end(), text.begin(), text.end());
    pool_.push_back(0);
  }
  AddTextAtOffset(x, y, flags, static_cast<int16_t>(offset));
}

void ReportWriter::AddPicture(const PictureSpec& p) {
  const size_t at = pictures_.size();
  // Bytes 4 to 7 of the record are not set below and stay zero.
  pictures_.resize(at + 36, 0);
  PutI16(pictures_, at, p.x);
  PutI16(pictures_, at + 2, p.y);
  PutBytes(pictures_, at + 8, p.name, 13);
  pictures_[at + 21] = p.mirrorMode;
  PutI16(pictures_, at + 22, p.mirrorGap);
  PutI16(pictures_, at + 24, p.width);
  PutI16(pictures_, at + 26, p.height);
  PutI16(pictures_, at + 28, p.leftSkip);
  PutI16(pictures_, at + 30, p.topSkip);
  PutI16(pictures_, at + 32, p.visibleWidth);
  PutI16(pictures_, at + 34, p.visibleRows);
}

void ReportWriter::AddLine(const LineSpec& l) {
  const size_t at = lines_.size();
  lines_.resize(at + 18, 0);
  PutI16(lines_, at, l.x1);
  PutI16(lines_, at + 2, l.y1);
  PutI16(lines_, at + 4, l.x2);
  PutI16(lines_, at + 6, l.y2);
  PutI16(lines_, at + 8, l.clipLeft);
  PutI16(lines_, at + 10, l.clipTop);
  PutI16(lines_, at + 12, l.clipRight);
  PutI16(lines_, at + 14, l.clipBottom);
  lines_[at + 16] = l.style;
  lines_[at + 17] = l.markers;
}

void ReportWriter::SetSpectralBlock(std::vector<uint8_t> block) {
  // The size is tested before the move, so a refused block leaves the earlier one in place.
  if (block.size() != kSpectral) throw std::length_error("spectral block size");
  spectral_ = std::move(block);
}

void ReportWriter::SetEnvelope(int which, int index, uint8_t value) {
  // The first call creates a zeroed block, which also makes Build emit a spectral chunk. Any
  // non-zero which selects the second envelope, 2960 bytes in.
  if (spectral_.empty()) spectral_.assign(kSpectral, 0);
  spectral_[(which ? 2960 : 0) + index] = value;
}

void ReportWriter::SetCell(int index, int cell, uint8_t level) {
  if (spectral_.empty()) spectral_.assign(kSpectral, 0);
  // Each index has 78 bytes, two cells to a byte, after the two envelopes. Index 2, cell 5 is the
  // high nibble of byte 5920 + 156 + 2 = 6078; the other nibble is kept.
  uint8_t& byte = spectral_[5920 + 78 * static_cast<size_t>(index) + cell / 2];
  if (cell % 2 == 0)
    byte = static_cast<uint8_t>((byte & 0xF0) | (level & 0x0F));
  else
    byte = static_cast<uint8_t>((byte & 0x0F) | ((level & 0x0F) << 4));
}

std::vector<uint8_t> ReportWriter::Build() const {
  std::vector<uint8_t> out = head_;
  const uint32_t textAt = static_cast<uint32_t>(out.size());
  out.insert(out.end(), textItems_.begin(), textItems_.end());
  out.insert(out.end(), pool_.begin(), pool_.end());
  const uint32_t pictureAt = static_cast<uint32_t>(out.size());
  out.insert(out.end(), pictures_.begin(), pictures_.end());

  // Chunk chain: line records (their chunk's next points just past them),
  // then the spectral block, then an end chunk.
  uint32_t chainAt = 0;
  // With no chunks the chain offset stays 0 and not even an end chunk is written.
  const bool anyChunk = !lines_.empty() || !spectral_.empty();
  if (anyChunk) {
    chainAt = static_cast<uint32_t>(out.size());
    if (!lines_.empty()) {
      // A position, not a pointer, because the inserts below may move the buffer.
      const size_t at = out.size();
      out.resize(at + 8, 0);
      out.insert(out.end(), lines_.begin(), lines_.end());
      out[at] = 1;
      PutI16(out, at + 2, lineRecordCount.value_or(static_cast<int16_t>(lines_.size() / 18)));
      // Taken after the records are in, so it names the byte where the next chunk starts. Two
      // lines in a chunk at 5000 give 5000 + 8 + 36 = 5044.
      PutU32(out, at + 4, static_cast<uint32_t>(out.size()));
    }
    if (!spectral_.empty()) {
      const size_t at = out.size();
      out.resize(at + 8, 0);
      out.insert(out.end(), spectral_.begin(), spectral_.end());
      out[at] = 2;
      PutU32(out, at + 4, static_cast<uint32_t>(out.size()));
    }
    // Written whenever there is a chunk, so the last next offset leads to a real header.
    out.resize(out.size() + 8, 0);  // type 0: end of chain
  }

  const int16_t textCount = static_cast<int16_t>(textItems_.size() / 7);
  const int16_t pictureCount = static_cast<int16_t>(pictures_.size() / 36);
  // Without text items the offset is 0, while the picture offset below is written even when there
  // are no pictures. An override replaces only the stored number; the data stays where it is.
  PutU32(out, 4851, textItemsOffset.value_or(textCount ? textAt : 0));
  PutI16(out, 4855, textItemCount.value_or(textCount));
  PutU32(out, 4857, pictureItemsOffset.value_or(pictureAt));
  PutI16(out, 4861, pictureItemCount.value_or(pictureCount));
  PutU32(out, 4863, chunkChainOffset.value_or(chainAt));
  return out;
}

}  // namespace pelmora::testing
