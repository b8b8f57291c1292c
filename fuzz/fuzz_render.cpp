// libFuzzer entry: any bytes as a report, rendered in both depths with the
// built-in data files only. A crash, a sanitizer report or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pelmora/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The rasters are reused from input to input; RenderPage writes them whole.
  static std::vector<uint8_t> colour(pelmora::kColourRasterBytes);
  static std::vector<uint8_t> grey(pelmora::kGreyRasterBytes);
  const auto n = static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size);
  const pelmora::DataFolders builtinOnly{};
  pelmora::RenderPage(colour.data(), data, n, 1, builtinOnly);
  pelmora::RenderPage(grey.data(), data, n, 0, builtinOnly);
  return 0;
}
