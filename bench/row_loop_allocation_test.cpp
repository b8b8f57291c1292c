// SPDX-License-Identifier: Apache-2.0
// The row loop allocates nothing: every allocation function of this program
// counts its calls while a render's rows run. The program is never built
// with AddressSanitizer, which owns those functions; should it be, the
// count is off and the test skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "compose/context.h"
#include "support/report_writer.h"

#if defined(__SANITIZE_ADDRESS__)
#define PELMORA_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMORA_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef PELMORA_COUNT_ALLOCATIONS
#if defined(__GLIBC__)
#define PELMORA_COUNT_ALLOCATIONS 1
#else
#define PELMORA_COUNT_ALLOCATIONS 0
#endif
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
void Count() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if PELMORA_COUNT_ALLOCATIONS
// The C library's own allocator under its internal names; these replace the
// public ones for the whole test program and only add the count.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
  Count();
  return __libc_realloc(p, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  Count();
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif

namespace pelmora {
namespace {

using testing::LabelSlot;
using testing::LineSpec;
using testing::PictureSpec;
using testing::ReportWriter;
using testing::TraceSlot;

// Every kind of object: head texts, labels with frames, waveform and
// spectral traces, text items, pictures (one mirrored) and lines with markers.
std::vector<uint8_t> EveryKindReport() {
  ReportWriter w;
  w.SetPatientName("ROW, LOOP");
  w.SetSpectralBlock(std::vector<uint8_t>(kSpectralBlockSize, 0x5A));
  for (int i = 0; i < 600; ++i) w.SetSample(i, static_cast<uint8_t>(i * 7));
  for (int k = 0; k < 2; ++k) {
    TraceSlot t;
    t.x = static_cast<int16_t>(100 + 1100 * k);
    t.y = 400;
    t.firstSample = static_cast<int16_t>(304 * k);
    t.sampleCount = 296;
    t.flags = k ? 0xF0 : 0x04;
    t.referenceLevel = 128;
    t.cursor1 = 20;
    t.caption1 = w.AddCaption("Caption");
    w.SetTrace(k, t);
  }
  w.SetLabel(0, LabelSlot{500, 1200, 0x01, "12"});
  w.AddText(100, 1400, 0x5D, "Underlined \x03" "and coloured");
  w.AddPicture(PictureSpec{.x = 900, .y = 1500, .name = "LEG.GPH", .mirrorMode = 1, .mirrorGap = 40,
                           .visibleWidth = 197, .visibleRows = 1225});
  w.AddPicture(PictureSpec{.x = 1500, .y = 1600, .name = "WAVEGRID.GPH", .visibleWidth = 800, .visibleRows = 473});
  w.AddLine(LineSpec{.x1 = 100, .y1 = 2000, .x2 = 2000, .y2 = 2900, .style = 0x53, .markers = 0x19});
  return w.Build();
}

TEST(RowLoop, AllocatesNothing) {
  if (!PELMORA_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted in this build";
  const std::vector<uint8_t> report = EveryKindReport();
  for (const bool eightBit : {true, false}) {
    std::vector<uint8_t> raster(eightBit ? kColourRasterBytes : kGreyRasterBytes);
    auto ctx = std::make_unique<RenderContext>();
    ASSERT_EQ(PreparePage(*ctx, raster.data(), report.data(), static_cast<uint32_t>(report.size()), eightBit,
                          DataFolders{}),
              kStatusOk);
    allocations = 0;
    counting = true;
    RunRows(*ctx);
    counting = false;
    ReleaseRender(*ctx);
    EXPECT_EQ(allocations.load(), 0) << (eightBit ? "colour" : "grey");
    // The counter itself works: the preparation allocates.
    allocations = 0;
    counting = true;
    auto again = std::make_unique<RenderContext>();
    ASSERT_EQ(PreparePage(*again, raster.data(), report.data(), static_cast<uint32_t>(report.size()), eightBit,
                          DataFolders{}),
              kStatusOk);
    counting = false;
    ReleaseRender(*again);
    EXPECT_GT(allocations.load(), 0);
  }
}

}  // namespace
}  // namespace pelmora
