// SPDX-License-Identifier: Apache-2.0
// Helpers of the whole-file tests: the page as the renderer makes it, its
// colours, and running an outside checking tool.
#pragma once
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "page/page_files.h"
#include "pelmora/render.h"

namespace pelmora::exchange {

// The page with the built-in fonts and pictures only.
inline std::vector<uint8_t> RenderTestPage(const std::vector<uint8_t>& report, bool eightBit) {
  std::vector<uint8_t> raster(eightBit ? kColourRasterBytes : kGreyRasterBytes);
  EXPECT_EQ(RenderPage(raster.data(), report.data(), static_cast<uint32_t>(report.size()), eightBit, DataFolders{}),
            kStatusOk);
  return raster;
}

// The colour of the page's pixel at column x of row y counted from the top.
inline page::Rgb PageColour(const std::vector<uint8_t>& raster, bool eightBit, int x, int y) {
  const size_t row = static_cast<size_t>(kPageHeight - 1 - y);
  if (eightBit) return page::kColorPalette[raster[row * kColourRowBytes + x]];
  const uint8_t b = raster[row * kGreyRowBytes + x / 2];
  return page::kGreyPalette[x % 2 ? b & 15 : b >> 4];
}

struct CommandRun {
  int status = -1;
  std::string out;  // standard output and error
};

inline CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return run;
  std::array<char, 65536> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) run.out.append(buffer.data(), n);
  const int status = ::pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace pelmora::exchange
