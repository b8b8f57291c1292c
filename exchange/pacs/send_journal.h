// SPDX-License-Identifier: Apache-2.0
// The send journal: one SQLite row per report and destination, recording
// what was sent and verified, so that an interrupted job can be finished
// without losing or duplicating anything. Every change is its own committed
// transaction (write-ahead log, synchronous commits), so a kill at any point
// leaves the journal as it was after the last change.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "exchange/pacs/object_identity.h"

struct sqlite3;

namespace pelmora::exchange {

enum class JournalState {
  kConverted,  // converted and about to be sent: it may have reached the PACS
  kSent,       // the PACS took it; not yet verified
  kVerified,   // the PACS said it holds it
  kFailed,     // refused by us or by the PACS, or given up on; last_error says why
};
const char* JournalStateName(JournalState state);

struct JournalEntry {
  std::string destination;  // DestinationKey of the PACS
  std::string kind;         // what makes the object: "image;colour=rgb" (see ObjectKey)
  std::string path;         // absolute path of the report
  int64_t size = 0;
  int64_t mtimeNs = 0;
  std::string sha256;  // of the report's bytes, hexadecimal
  ObjectIdentity identity;
  JournalState state = JournalState::kConverted;
  int statusCode = -1;  // DICOM status of the last refusal; -1: none
  std::string lastError;
  int attempts = 0;  // C-STORE requests made for this object
};

// The journal's place when none is named: $XDG_DATA_HOME/Pelmora (or
// ~/.local/share/Pelmora) /send-journal.sqlite.
std::string DefaultJournalPath();

class SendJournal {
 public:
  SendJournal();
  ~SendJournal();
  SendJournal(const SendJournal&) = delete;
  SendJournal& operator=(const SendJournal&) = delete;

  // Opens or creates the journal (and its folder, mode 0700; the file is
  // mode 0600, since it names patients). Refuses anything but a regular file
  // at path, a journal another program has open for sending, a folder where
  // it cannot write, and a damaged journal (SQLite's quick check), saying
  // how to go on: all before anything is sent.
  Status Open(const std::string& path);

  // The row of (destination, kind, path), or none. Any failure to read
  // (a damaged page, an I/O error) is an error, never "no row".
  Status Find(const std::string& destination, const std::string& kind, const std::string& path,
              std::optional<JournalEntry>& entry);
  // Whether any row is for destination.
  Status Knows(const std::string& destination, bool& known);
  // The keys (kinds) of the other rows of (destination, path) whose object
  // reached the destination: made with other options, they stay there.
  Status OtherObjects(const std::string& destination, const std::string& kind, const std::string& path,
                      std::vector<std::string>& kinds);
  // Inserts or replaces the entry of (destination, kind, path). A row it
  // replaces whose object reached the destination (sent or verified) and
  // that names another object goes into the history first: what the
  // destination holds is never forgotten.
  Status Put(const JournalEntry& entry);
  // The same for several entries, in one transaction: all or none.
  Status PutAll(const std::vector<const JournalEntry*>& entries);
  // Every entry, in path order (for tests and reports).
  std::vector<JournalEntry> All();
  // The objects sent earlier for (destination, kind, path), oldest first.
  std::vector<JournalEntry> History(const std::string& destination, const std::string& kind, const std::string& path);

 private:
  Status Exec(const char* sql);
  Status Check();
  int SchemaVersion();  // the file's user_version; 0 for a new file
  Status ReadError() const;
  std::string path_;
  Status PutLocked(const JournalEntry& entry);
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  int lockFd_ = -1;
};

}  // namespace pelmora::exchange
