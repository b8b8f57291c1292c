// Placeholder until the traces land.
#include "compose/context.h"
#include "primitives/trace.h"

namespace pelmora {
void CreateTrace(RenderContext&, const TraceItem&) {}
}  // namespace pelmora
