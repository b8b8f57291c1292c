// SPDX-License-Identifier: Apache-2.0
#include "pictures.h"

namespace picgen {

std::vector<NamedPicture> MakePictures(const std::string& fontFile) {
  return {
      {"ARM.GPH", MakeArm()},
      {"BIGHAND.GPH", MakeBigHand()},
      {"BIGLEG.GPH", MakeBigLeg()},
      {"FOOT.GPH", MakeFoot()},
      {"HAND.GPH", MakeHand()},
      {"HDRLOGO.GPH", MakeLogo(fontFile)},
      {"ICAVL.GPH", MakeBadge(fontFile)},
      {"LEG.GPH", MakeLeg()},
      {"LEGVEN.GPH", MakeVenousLeg()},
      {"PRSBLK.GPH", MakeFrame()},
      {"WAVEGRID.GPH", MakeWaveGrid()},
  };
}

}  // namespace picgen
