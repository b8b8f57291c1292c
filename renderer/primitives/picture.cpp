// Placeholder until the picture decoders land.
#include "compose/context.h"
#include "primitives/picture.h"

namespace pelmora {
void CreatePictureObject(RenderContext&, int32_t, const PictureItem&) {}
void CreateLabelFrame(RenderContext&, int32_t, int, int) {}
}  // namespace pelmora
