// Placeholder until the line strokes land.
#include "compose/context.h"
#include "primitives/line_stroke.h"

namespace pelmora {
void NormalizeLineRecord(LineRecord&) {}
uint8_t ClassifyDirection(int, int, int, int) { return kLeftSteep; }
void BuildLineStrokes(RenderContext&, const LineRecord&) {}
}  // namespace pelmora
