// SPDX-License-Identifier: Apache-2.0
// The eleven built-in pictures, drawn from vector shapes in code.
#pragma once
#include <string>
#include <vector>

#include "support/gph_encoder.h"

namespace picgen {

using pelmora::testing::GphCoding;
using pelmora::testing::GphPicture;

struct NamedPicture {
  std::string name;  // upper-case file name, e.g. "ARM.GPH"
  GphPicture picture;
};

// fontFile: the TrueType face used for the logo's and the badge's words.
std::vector<NamedPicture> MakePictures(const std::string& fontFile);

// One picture each; values are slots (or colour codes for the plain coding).
GphPicture MakeFrame();
GphPicture MakeWaveGrid();
GphPicture MakeLogo(const std::string& fontFile);
GphPicture MakeBadge(const std::string& fontFile);
GphPicture MakeArm();
GphPicture MakeLeg();
GphPicture MakeBigLeg();
GphPicture MakeVenousLeg();
GphPicture MakeHand();
GphPicture MakeBigHand();
GphPicture MakeFoot();

// A blank picture of the given size and coding.
GphPicture Blank(int width, int height, GphCoding coding, uint8_t codeA, uint8_t codeB);

}  // namespace picgen
