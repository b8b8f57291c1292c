// SPDX-License-Identifier: Apache-2.0
// PNG files of the page (palette, at the page's depth: filtered and
// compressed whole on one thread, strip by strip on several, see deflate.h) and of reduced 24-bit images (streamed
// row by row through libpng).
#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "page/deflate.h"
#include "page/le_bytes.h"
#include "page/page_files.h"

namespace pelmora::page {

namespace {

struct PngOutput {
  const ByteSink* sink;
  char message[200];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
  if (out && out->message[0] == '\0') std::snprintf(out->message, sizeof out->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  bool kept = false;
  try {
    kept = (*out->sink)(data, size);
  } catch (...) {  // an exception must not cross libpng's frames
    kept = false;
  }
  if (!kept) {
    std::snprintf(out->message, sizeof out->message, "the PNG data could not be written");
    png_error(png, "write failed");
  }
}

void OnPngFlush(png_structp) {}

// Gives row r (counted from the top) of the image, in PNG order; scratch
// holds one row should the source need converting.
using RowSource = const uint8_t* (*)(const void* context, int row, uint8_t* scratch);

struct PngJob {
  int width, height, bitDepth, colourType;
  const png_color* palette;
  int paletteSize;
  RowSource source;
  const void* context;
  uint8_t* scratch;
};

// Plain locals only: libpng leaves this function by longjmp on any error.
bool EncodePng(const PngJob& job, PngOutput& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, OnPngError, OnPngWarning);
  if (!png) {
    std::snprintf(out.message, sizeof out.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(out.message, sizeof out.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, OnPngWrite, OnPngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height),
               job.bitDepth, job.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (job.palette) {
    png_set_PLTE(png, info, job.palette, job.paletteSize);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);  // filters rarely help palette data
  }
  png_set_pHYs(png, info, kPixelsPerMetre, kPixelsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int r = 0; r < job.height; ++r) png_write_row(png, job.source(job.context, r, job.scratch));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

const uint8_t* ImageRow(const void* context, int row, uint8_t* scratch) {
  RgbRowTopDown(*static_cast<const RgbImage*>(context), row, scratch);
  return scratch;
}

// One chunk: length, type, data, CRC-32 of type and data.
bool WriteChunk(const ByteSink& sink, const char type[4], const uint8_t* data, uint32_t size) {
  uint8_t head[8];
  PutBig32(head, size);
  std::memcpy(head + 4, type, 4);
  uint8_t tail[4];
  // libdeflate takes a null buffer for a fresh start, so an empty chunk adds nothing.
  const uint32_t crc = libdeflate_crc32(0, head + 4, 4);
  PutBig32(tail, size ? libdeflate_crc32(crc, data, size) : crc);
  return sink(head, 8) && (size == 0 || sink(data, size)) && sink(tail, 4);
}

// The zlib stream goes out in IDAT chunks of this size.
constexpr size_t kIdatBytes = 256 * 1024;

Status WritePagePngFile(const uint8_t* raster, bool eightBit, const ByteSink& sink, int threads) {
  const uint32_t rowBytes = RowBytes(eightBit);
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t header[13];
  PutBig32(header, kPageWidth);
  PutBig32(header + 4, kPageHeight);
  header[8] = eightBit ? 8 : 4;  // 4-bit rows pack the left pixel into the high nibble, as the raster does
  header[9] = 3;                 // palette
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace
  uint8_t palette[3 * kColourColours];
  const Rgb* colours = eightBit ? kColorPalette : kGreyPalette;
  const uint32_t used = ColoursUsed(eightBit);
  for (uint32_t i = 0; i < used; ++i) {
    palette[3 * i] = colours[i].red;
    palette[3 * i + 1] = colours[i].green;
    palette[3 * i + 2] = colours[i].blue;
  }
  uint8_t density[9];
  PutBig32(density, kPixelsPerMetre);
  PutBig32(density + 4, kPixelsPerMetre);
  density[8] = 1;  // per metre
  if (!(sink(kSignature, sizeof kSignature) && WriteChunk(sink, "IHDR", header, sizeof header) &&
        WriteChunk(sink, "PLTE", palette, 3 * used) && WriteChunk(sink, "pHYs", density, sizeof density)))
    return Status::Error("the PNG data could not be written");

  // The stream arrives strip by strip and leaves in full IDAT chunks.
  std::vector<uint8_t> idat;
  idat.reserve(kIdatBytes);
  bool written = true;
  const auto toChunks = [&](const uint8_t* data, size_t size) {
    while (written && size > 0) {
      const size_t take = std::min(size, kIdatBytes - idat.size());
      idat.insert(idat.end(), data, data + take);
      data += take;
      size -= take;
      if (idat.size() == kIdatBytes) {
        written = WriteChunk(sink, "IDAT", idat.data(), static_cast<uint32_t>(idat.size()));
        idat.clear();
      }
    }
    return written;
  };
  // The raster is bottom-up: the top row is the last one.
  const uint8_t* top = raster + static_cast<size_t>(kPageHeight - 1) * rowBytes;
  const ptrdiff_t stride = -static_cast<ptrdiff_t>(rowBytes);
  Status compressed;
  if (threads > 1) {
    compressed = CompressPngRows(top, stride, kPageHeight, rowBytes, threads, toChunks);
  } else {
    // One thread compresses the rows whole: strips would each be decoded
    // again to join them, which costs a third more time.
    PngRows rows;
    compressed = FilterPngRows(top, stride, kPageHeight, rowBytes, rows);
    std::vector<uint8_t> stream;
    if (compressed) compressed = ZlibCompress(rows.bytes.data(), rows.bytes.size(), DeflateSettings{1, rows.FewChanges()}, stream);
    rows = PngRows{};
    if (compressed) toChunks(stream.data(), stream.size());
  }
  if (!written) return Status::Error("the PNG data could not be written");
  if (!compressed) return compressed;
  bool ok = idat.empty() || WriteChunk(sink, "IDAT", idat.data(), static_cast<uint32_t>(idat.size()));
  ok = ok && WriteChunk(sink, "IEND", nullptr, 0);
  return ok ? Status::Ok() : Status::Error("the PNG data could not be written");
}

Status Finish(bool ok, const PngOutput& out) {
  if (ok) return Status::Ok();
  return Status::Error(out.message[0] ? out.message : "the PNG could not be made");
}

}  // namespace

Status WritePagePng(const uint8_t* raster, bool eightBit, const ByteSink& sink, int threads) {
  try {
    return WritePagePngFile(raster, eightBit, sink, threads);
  } catch (...) {  // a sink that throws has not kept the data
    return Status::Error("the PNG data could not be written");
  }
}

Status WriteRgbPng(const RgbImage& image, const ByteSink& sink) {
  PngOutput out{&sink, ""};
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.stride) * static_cast<size_t>(image.height)) {
    std::snprintf(out.message, sizeof out.message, "no image to write");
    return Finish(false, out);
  }
  std::vector<uint8_t> scratch;
  try {
    scratch.resize(3 * static_cast<size_t>(image.width));
  } catch (const std::bad_alloc&) {
    std::snprintf(out.message, sizeof out.message, "out of memory");
    return Finish(false, out);
  }
  const PngJob job{image.width, image.height, 8, PNG_COLOR_TYPE_RGB, nullptr, 0, ImageRow, &image,
                   scratch.data()};
  return Finish(EncodePng(job, out), out);
}

}  // namespace pelmora::page
