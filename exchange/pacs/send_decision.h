// SPDX-License-Identifier: Apache-2.0
// What a report needs in a send, decided from its journal row and what is
// known of the file so far; no file, journal or network is touched here, so
// that every rule can be tested on its own. The job asks in turn: before
// reading the file (by its size and time), after reading it (by its hash),
// and after converting it (by the object's identity).
#pragma once
#include <cstdint>
#include <string>

#include "exchange/pacs/send_destination.h"
#include "exchange/pacs/send_journal.h"

namespace pelmora::exchange {

struct FileStamp {
  int64_t size = -1, mtimeNs = -1;
  bool operator==(const FileStamp&) const = default;
};

// Whether the row counts as done for the verification in use: verified, or
// with kNone only stored (sent).
bool RowIsDone(const JournalEntry& row, VerifyMode mode);

// Before reading: true when the row is done and the file's size and time
// are those it was done with; nothing else is looked at then.
bool DoneByStamp(const JournalEntry* previous, const FileStamp& stamp, VerifyMode mode);

// After reading: true when the row is done with the same bytes (the file was
// only touched): the object stands, the row takes the new stamp.
bool DoneByHash(const JournalEntry* previous, const std::string& sha256, VerifyMode mode);

// After converting: how the object goes out.
struct SendPlan {
  bool askFirst = false;  // it may have reached the destination already: ask before storing it
  bool changed = false;   // done before with other bytes: a new object (the old one stays)
  int attempts = 0;       // the row's count of store requests so far
  JournalState state = JournalState::kConverted;
};
// unknownDestination: the journal held no row for this destination when the
// job began (a new journal, say, after a damaged one was set aside): any
// report may be held already, so each is asked for first (when it can be).
SendPlan PlanSend(const JournalEntry* previous, const ObjectIdentity& identity, bool unknownDestination,
                  VerifyMode mode);

}  // namespace pelmora::exchange
