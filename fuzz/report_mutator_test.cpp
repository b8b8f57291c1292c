// SPDX-License-Identifier: Apache-2.0
// The report-aware mutator keeps reports decodable: chains of mutations
// from each seed still pass the decoder almost always, and nearly every
// mutation changes the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "report/decoded_report.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed);

// libFuzzer's own mutation, as the mutator calls it: here one byte changed.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) {
  static uint32_t state = 1;
  state = state * 1103515245u + 12345u;
  if (size == 0 && maxSize > 0) size = 1;
  if (size > 0) data[state % size] ^= static_cast<uint8_t>(1u << (state >> 8 & 7));
  return size;
}

namespace {

bool Decodes(const std::vector<uint8_t>& bytes) {
  auto head = std::make_unique<pelmora::ReportHead>();
  pelmora::DecodeResults decode{};
  pelmora::ByteStream file = pelmora::MakeStream(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (pelmora::ReadBytes(file, head->raw, pelmora::kHeaderSize) < pelmora::kHeaderSize) return false;
  return pelmora::DecodeReport(file, *head, decode);
}

TEST(ReportMutatorTest, MostMutationsStillDecode) {
  constexpr size_t kMaxSize = 300000;
  int runs = 0, decoded = 0, changed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PELMORA_FUZZ_SEEDS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(Decodes(bytes)) << entry.path();
    // A chain of mutations, each from the last one that decoded, as the
    // fuzzer keeps only inputs worth keeping.
    for (unsigned seed = 1; seed <= 150; ++seed) {
      std::vector<uint8_t> mutated = bytes;
      mutated.resize(kMaxSize);
      mutated.resize(LLVMFuzzerCustomMutator(mutated.data(), bytes.size(), kMaxSize, seed));
      ASSERT_LE(mutated.size(), kMaxSize);
      changed += mutated != bytes;
      ++runs;
      if (Decodes(mutated)) {
        ++decoded;
        bytes = std::move(mutated);
      }
    }
  }
  ASSERT_GT(runs, 0);
  EXPECT_GE(decoded * 100, runs * 90) << decoded << " of " << runs << " decoded";
  EXPECT_GE(changed * 100, runs * 90) << changed << " of " << runs << " changed";
}

// Offsets and counts that point anywhere, near the end of the 32-bit range
// too: the mutator reads only what lies inside the input.
TEST(ReportMutatorTest, OffsetsAnywhereStayInsideTheInput) {
  const uint32_t offsets[] = {0, 1, 4868, 4869, 4870, 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu};
  for (uint32_t offset : offsets) {
    for (size_t field : {size_t{4851}, size_t{4857}, size_t{4863}}) {
      std::vector<uint8_t> bytes(4869 + 64, 0x01);
      bytes[0] = 0xFE;
      bytes[1] = 1;
      for (int i = 0; i < 4; ++i) bytes[field + i] = static_cast<uint8_t>(offset >> (8 * i));
      bytes[4855] = bytes[4861] = 3;  // three text items, three pictures
      bytes[4856] = bytes[4862] = 0;
      const size_t size = bytes.size();
      bytes.resize(300000);
      for (unsigned seed = 1; seed <= 20; ++seed) {
        const size_t got = LLVMFuzzerCustomMutator(bytes.data(), size, bytes.size(), seed);
        ASSERT_LE(got, bytes.size()) << offset << " at " << field;
      }
    }
  }
}

}  // namespace
