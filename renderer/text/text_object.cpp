// Placeholder until the text objects land.
#include "text/text_object.h"

#include "compose/context.h"

namespace pelmora {
void LoadFonts(RenderContext&) {}
void CreateTextObject(RenderContext&, int32_t, const TextItem&, const uint8_t*) {}
void TextRowCallback(DrawObject& object) { object.state = kIdle; }
void PlaceLabel(RenderContext&, const LabelItem&) {}
}  // namespace pelmora
