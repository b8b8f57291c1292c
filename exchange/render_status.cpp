// The renderer's status as words, in a file of its own: programs that only
// write page images link it without the head record texts and their Qt.
#include "exchange/report_info.h"

namespace pelmora::exchange {

std::string RenderStatusReason(int16_t status) {
  if (status == kStatusTooShort) return "too short to be a report";
  if (status == kStatusInvalid) return "not a valid report";
  return "not rendered (status " + std::to_string(status) + ")";
}

}  // namespace pelmora::exchange
