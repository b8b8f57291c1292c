// Placeholder until RenderPage lands: refuses every file.
#include "compose/context.h"

namespace pelmora {
DataFolders DefaultDataFolders() { return {}; }
int16_t RenderPage(uint8_t* raster, const uint8_t* fileBytes, uint32_t fileSize, int eightBit) {
  return RenderPage(raster, fileBytes, fileSize, eightBit, DefaultDataFolders());
}
int16_t RenderPage(uint8_t*, const uint8_t*, uint32_t fileSize, int, const DataFolders&) {
  return fileSize < kHeaderSize ? kStatusTooShort : kStatusInvalid;
}
void SanitizeText(uint8_t*, uint32_t) {}
}  // namespace pelmora
