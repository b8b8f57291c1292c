// SPDX-License-Identifier: Apache-2.0
// zlib streams (deflate with the Adler-32 trailer) of image data, and the
// PNG row filtering that comes before them: the compression of every page
// file that holds a compressed image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/status.h"

namespace pelmora::page {

struct DeflateSettings {
  // More than 1: the data is cut into strips compressed side by side, each a
  // sequence of deflate blocks ending on a byte boundary, joined into one
  // stream; the strip count does not change what the stream decodes to.
  int threads = 1;
  // Repeats of the previous byte only, a much quicker search that finds
  // nearly all there is in data with few changes (see PngRows::FewChanges).
  bool runsOnly = false;
};

// Replaces out with the zlib stream of data[0, size).
Status ZlibCompress(const uint8_t* data, size_t size, const DeflateSettings& settings, std::vector<uint8_t>& out);

// PNG image data before compression: every row behind its filter byte.
struct PngRows {
  std::vector<uint8_t> bytes;
  size_t changes = 0;  // bytes that differ from the byte before them
  // Fewer than one byte in 512 changes: a mostly blank image, for runsOnly.
  bool FewChanges() const { return changes < bytes.size() / 512; }
};

// Filters height rows of rowBytes each, the first at top and each next one
// stride bytes further (negative for images stored bottom-up). Each row
// takes filter None or Up (the difference to the row above), whichever
// leaves fewer changes between neighbouring bytes: deflate codes long runs
// of one value best, and Up turns a row like the one above into zeros.
Status FilterPngRows(const uint8_t* top, ptrdiff_t stride, int height, size_t rowBytes, PngRows& out);

// FilterPngRows and ZlibCompress in one, strip by strip: the rows are
// filtered and compressed a strip of about 256 KB at a time (up to four
// strips side by side, as threads allows), each strip as it is done handed to
// sink in pieces of the one zlib stream. So no more than the strips at work
// are held at once, not the whole filtered image nor its whole stream.
// Whether a strip is matched by runs only is chosen for each strip.
Status CompressPngRows(const uint8_t* top, ptrdiff_t stride, int height, size_t rowBytes, int threads,
                       const std::function<bool(const uint8_t* data, size_t size)>& sink);

}  // namespace pelmora::page
