#include "exchange/pdf/flate.h"

#include <libdeflate.h>

#include <memory>
#include <new>

namespace pelmora::exchange {

namespace {
// Level 6 makes a page a few per cent larger than level 12 in a fraction of the time.
constexpr int kLevel = 6;
}  // namespace

Status FlateCompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(kLevel), &libdeflate_free_compressor);
  if (!compressor) return Status::Error("out of memory");
  // The bound is the size of the input and more, while a page shrinks to a
  // few per cent: the work buffer is left uninitialised and only the result
  // is kept.
  const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bound]);
  if (!buffer) return Status::Error("out of memory");
  const size_t written = libdeflate_zlib_compress(compressor.get(), data, size, buffer.get(), bound);
  if (written == 0) return Status::Error("the page could not be compressed");
  try {
    out.assign(buffer.get(), buffer.get() + written);
  } catch (const std::bad_alloc&) {
    return Status::Error("out of memory");
  }
  return Status::Ok();
}

}  // namespace pelmora::exchange
