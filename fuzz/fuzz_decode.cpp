// SPDX-License-Identifier: Apache-2.0
// pelmora-fuzz-decode: any bytes through the report decoder alone (head
// record, texts, pictures, chunk chain, line records, spectral block),
// without composing or drawing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "report/decoded_report.h"

using namespace pelmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto head = std::make_unique<ReportHead>();
  DecodeResults decode{};
  ByteStream file = MakeStream(data, static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)));
  if (ReadBytes(file, head->raw, kHeaderSize) < kHeaderSize) return 0;
  DecodeReport(file, *head, decode);
  return 0;
}
