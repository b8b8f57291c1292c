// PNG files of the page (palette, at the page's depth) and of reduced 24-bit
// images, streamed row by row through libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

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

struct PageRows {
  const uint8_t* raster;
  uint32_t rowBytes;
};

const uint8_t* PageRow(const void* context, int row, uint8_t*) {
  const auto* page = static_cast<const PageRows*>(context);
  return page->raster + static_cast<size_t>(kPageHeight - 1 - row) * page->rowBytes;
}

const uint8_t* ImageRow(const void* context, int row, uint8_t* scratch) {
  RgbRowTopDown(*static_cast<const RgbImage*>(context), row, scratch);
  return scratch;
}

bool Finish(bool ok, const PngOutput& out, std::string* error) {
  if (!ok && error) *error = out.message[0] ? out.message : "the PNG could not be made";
  return ok;
}

}  // namespace

bool WritePagePng(const uint8_t* raster, bool eightBit, const ByteSink& sink, std::string* error) {
  png_color palette[kColourColours];
  const Rgb* source = eightBit ? kColorPalette : kGreyPalette;
  for (uint32_t i = 0; i < ColoursUsed(eightBit); ++i)
    palette[i] = png_color{source[i].red, source[i].green, source[i].blue};
  // 4-bit PNG rows pack the left pixel into the high nibble, as the raster does.
  const PageRows rows{raster, RowBytes(eightBit)};
  const PngJob job{kPageWidth, kPageHeight, eightBit ? 8 : 4, PNG_COLOR_TYPE_PALETTE, palette,
                   static_cast<int>(ColoursUsed(eightBit)), PageRow, &rows, nullptr};
  PngOutput out{&sink, ""};
  return Finish(EncodePng(job, out), out, error);
}

bool WriteRgbPng(const RgbImage& image, const ByteSink& sink, std::string* error) {
  PngOutput out{&sink, ""};
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.stride) * static_cast<size_t>(image.height)) {
    std::snprintf(out.message, sizeof out.message, "no image to write");
    return Finish(false, out, error);
  }
  std::vector<uint8_t> scratch;
  try {
    scratch.resize(3 * static_cast<size_t>(image.width));
  } catch (const std::bad_alloc&) {
    std::snprintf(out.message, sizeof out.message, "out of memory");
    return Finish(false, out, error);
  }
  const PngJob job{image.width, image.height, 8, PNG_COLOR_TYPE_RGB, nullptr, 0, ImageRow, &image,
                   scratch.data()};
  return Finish(EncodePng(job, out), out, error);
}

}  // namespace pelmora::page
