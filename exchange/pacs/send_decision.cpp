// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/send_decision.h"

namespace pelmora::exchange {

bool RowIsDone(const JournalEntry& row, VerifyMode mode) {
  if (row.state == JournalState::kVerified) return true;
  return mode == VerifyMode::kNone && row.state == JournalState::kSent;
}

bool DoneByStamp(const JournalEntry* previous, const FileStamp& stamp, VerifyMode mode) {
  return previous && RowIsDone(*previous, mode) && previous->size == stamp.size && previous->mtimeNs == stamp.mtimeNs;
}

bool DoneByHash(const JournalEntry* previous, const std::string& sha256, VerifyMode mode) {
  return previous && RowIsDone(*previous, mode) && previous->sha256 == sha256;
}

SendPlan PlanSend(const JournalEntry* previous, const ObjectIdentity& identity, bool unknownDestination,
                  VerifyMode mode) {
  SendPlan plan;
  const bool canAsk = mode != VerifyMode::kNone;
  if (!previous) {
    plan.askFirst = unknownDestination && canAsk;
    return plan;
  }
  plan.changed = RowIsDone(*previous, mode);
  // The same object tried before may have reached the destination (a kill
  // or a lost answer after the store): ask before sending it again.
  const bool tried = previous->identity.sopInstanceUid == identity.sopInstanceUid && !plan.changed &&
                     previous->attempts > 0;
  plan.askFirst = tried && canAsk;
  plan.attempts = tried ? previous->attempts : 0;
  plan.state = tried && previous->state == JournalState::kSent ? JournalState::kSent : JournalState::kConverted;
  return plan;
}

}  // namespace pelmora::exchange
