// SPDX-License-Identifier: Apache-2.0
// Golden pages: every bundled sample in both depths, hashed. The hashes were
// recorded after the pages had been looked at; a change needs a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pelmora/render.h"

namespace {

// Each byte is mixed in before the multiplication, so the order of bytes matters, and the product
// wraps modulo 2^64. The start value and the multiplier are baked into the recorded hashes:
// changing either breaks them.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

struct Golden {
  const char* sample;
  uint64_t colour;
  uint64_t grey;
};

// Built-in fonts and pictures only: no data folders.
const Golden kGolden[] = {
#include "sample_page_hashes.inc"
};

class SamplePages : public ::testing::TestWithParam<Golden> {};

TEST_P(SamplePages, MatchTheirRecordedHashes) {
  const Golden& g = GetParam();
  const std::string path = std::string(PELMORA_SAMPLES_DIR) + "/" + g.sample;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const pelmora::DataFolders builtInOnly{};
  for (int eightBit : {1, 0}) {
    // The fill counts: a byte the renderer leaves unwritten stays 0xAA and enters the hash, so
    // another fill could change the result.
    std::vector<uint8_t> raster(eightBit ? pelmora::kColourRasterBytes : pelmora::kGreyRasterBytes, 0xAA);
    ASSERT_EQ(pelmora::RenderPage(raster.data(), file.data(), static_cast<uint32_t>(file.size()), eightBit,
                                  builtInOnly),
              pelmora::kStatusOk);
    const uint64_t got = Fnv1a(raster);
    const uint64_t want = eightBit ? g.colour : g.grey;
    // Expected rather than asserted, so a colour mismatch still lets the grey page be checked and
    // both new hashes be printed.
    EXPECT_EQ(got, want) << g.sample << (eightBit ? " colour" : " grey") << ": 0x" << std::hex << got;
  }
}

INSTANTIATE_TEST_SUITE_P(All, SamplePages, ::testing::ValuesIn(kGolden),
                         [](const auto& info) {
                           std::string n = info.param.sample;
                           // gtest takes only letters, digits and underscores in a name, so the
                           // text from the first dot on is cut; what remains must be unique among
                           // the samples.
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
