// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/send_journal.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace pelmora::exchange {
namespace {

// Written into the file's user_version; a journal of a later schema is refused
// rather than written over by rows it does not know. 2: the history.
constexpr int kSchemaVersion = 2;

// How to go on from a journal that cannot be used.
constexpr const char* kNewJournalAdvice =
    "move it aside or name another (--journal FILE) and run again: a new journal knows nothing of the PACS, so "
    "every report is asked for there before it is sent, and nothing is sent twice";

// The columns of a report's row, in the order ReadRow reads them. Both
// tables have them: reports holds each report's latest row, history the
// rows of objects it replaced (a report changed after it was sent).
// "updated" is the UTC time of the row's change.
struct Column {
  const char* name;
  const char* type;
};
constexpr Column kRowColumns[] = {
    {"destination", "TEXT NOT NULL"},      {"kind", "TEXT NOT NULL"},
    {"path", "TEXT NOT NULL"},             {"size", "INTEGER NOT NULL"},
    {"mtime_ns", "INTEGER NOT NULL"},      {"sha256", "TEXT NOT NULL"},
    {"sop_class_uid", "TEXT NOT NULL"},    {"sop_instance_uid", "TEXT NOT NULL"},
    {"study_instance_uid", "TEXT NOT NULL"}, {"series_instance_uid", "TEXT NOT NULL"},
    {"patient_name", "TEXT NOT NULL"},     {"patient_id", "TEXT NOT NULL"},
    {"study_date", "TEXT NOT NULL"},       {"state", "TEXT NOT NULL"},
    {"status_code", "INTEGER"},            {"last_error", "TEXT NOT NULL"},
    {"attempts", "INTEGER NOT NULL"},      {"updated", "TEXT NOT NULL"},
};

// "destination, kind, ..., attempts": every column but "updated", which the
// journal sets itself.
const std::string& Columns() {
  static const std::string names = [] {
    std::string list;
    for (const Column& c : kRowColumns)
      if (std::string_view(c.name) != "updated") list += (list.empty() ? "" : ", ") + std::string(c.name);
    return list;
  }();
  return names;
}

// CREATE TABLE for a table of report rows, with its constraints (if any)
// after the columns.
std::string RowTable(const char* table, const char* constraints = nullptr) {
  std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + table + " (";
  const char* separator = "\n  ";
  for (const Column& c : kRowColumns) {
    sql += separator + std::string(c.name) + " " + c.type;
    separator = ",\n  ";
  }
  if (constraints) sql += separator + std::string(constraints);
  return sql + "\n);\n";
}

// What each schema adds to the one before it; a new journal takes every
// step, an older one the steps it lacks. Each statement stands whatever is
// there already (journals before the schema was numbered have the reports).
std::string SchemaSteps(int from) {
  std::string sql;
  if (from < 1)
    sql += RowTable("reports",
                    "CHECK (state IN ('converted', 'sent', 'verified', 'failed')),\n"
                    "  PRIMARY KEY (destination, kind, path)") +
           "CREATE INDEX IF NOT EXISTS reports_by_instance ON reports (destination, sop_instance_uid);\n";
  if (from < 2)
    sql += RowTable("history") +
           "CREATE INDEX IF NOT EXISTS history_by_report ON history (destination, kind, path);\n";
  return sql;
}

std::optional<JournalState> StateFromName(const std::string& name) {
  for (JournalState s : {JournalState::kConverted, JournalState::kSent, JournalState::kVerified, JournalState::kFailed})
    if (name == JournalStateName(s)) return s;
  return std::nullopt;
}

std::string Text(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

JournalEntry ReadRow(sqlite3_stmt* s) {
  JournalEntry e;
  e.destination = Text(s, 0);
  e.kind = Text(s, 1);
  e.path = Text(s, 2);
  e.size = sqlite3_column_int64(s, 3);
  e.mtimeNs = sqlite3_column_int64(s, 4);
  e.sha256 = Text(s, 5);
  e.identity.sopClassUid = Text(s, 6);
  e.identity.sopInstanceUid = Text(s, 7);
  e.identity.studyInstanceUid = Text(s, 8);
  e.identity.seriesInstanceUid = Text(s, 9);
  e.identity.patientName = Text(s, 10);
  e.identity.patientId = Text(s, 11);
  e.identity.studyDate = Text(s, 12);
  e.state = StateFromName(Text(s, 13)).value_or(JournalState::kFailed);
  e.statusCode = sqlite3_column_type(s, 14) == SQLITE_NULL ? -1 : sqlite3_column_int(s, 14);
  e.lastError = Text(s, 15);
  e.attempts = sqlite3_column_int(s, 16);
  return e;
}

// A prepared statement, finalized when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr); }
  ~Statement() { sqlite3_finalize(s_); }
  sqlite3_stmt* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

}  // namespace

const char* JournalStateName(JournalState state) {
  switch (state) {
    case JournalState::kConverted: return "converted";
    case JournalState::kSent: return "sent";
    case JournalState::kVerified: return "verified";
    case JournalState::kFailed: return "failed";
  }
  return "failed";
}

std::string DefaultJournalPath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && home[0]) base = std::string(home) + "/.local/share";
  else base = ".";
  return base + "/Pelmora/send-journal.sqlite";
}

SendJournal::SendJournal() = default;

SendJournal::~SendJournal() {
  if (db_) sqlite3_close(db_);
  // Closed after SQLite's own handle: closing any descriptor of the file
  // would drop the process's POSIX locks that SQLite holds on it.
  if (lockFd_ >= 0) ::close(lockFd_);
}

Status SendJournal::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return Status::Ok();
  std::string reason = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return Status::Error(reason);
}

Status SendJournal::Open(const std::string& path) {
  const auto fail = [&](const std::string& why) { return Status::Error("journal " + path + ": " + why); };
  namespace fs = std::filesystem;
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    if (!fs::exists(parent, ec)) {
      fs::create_directories(parent, ec);
      if (ec) return fail("cannot make its folder: " + ec.message());
      ::chmod(parent.c_str(), 0700);
    }
  }
  // Only a regular file, never followed through a link: the journal is
  // written often and holds patients' names.
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return fail(S_ISLNK(info.st_mode) ? "is a symbolic link; name the file itself" : "is not a regular file");
  lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd_ < 0) return fail(std::strerror(errno));
  if (::fstat(lockFd_, &info) != 0 || !S_ISREG(info.st_mode)) return fail("is not a regular file");
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0)
    return fail(errno == EWOULDBLOCK ? "in use by another send" : std::strerror(errno));

  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK)
    return fail(db_ ? sqlite3_errmsg(db_) : "cannot open");
  sqlite3_busy_timeout(db_, 10000);
  path_ = path;
  if (Status damaged = Check(); !damaged.ok())
    return Status::Error(StatusKind::kInvalidData, "journal " + path + ": " + damaged.reason() + "; " + kNewJournalAdvice);
  const int version = SchemaVersion();
  if (version > kSchemaVersion)
    return Status::Error(StatusKind::kInvalidData, "journal " + path + ": written by a later version of the program (schema " +
                                                       std::to_string(version) + "; this one knows " +
                                                       std::to_string(kSchemaVersion) + "); " + kNewJournalAdvice);
  // WAL with synchronous commits: each committed change survives a kill and a
  // power loss. The first write also proves the folder takes the log files.
  Status s = Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
  if (s.ok()) s = Exec("BEGIN IMMEDIATE");
  if (s.ok()) s = Exec((SchemaSteps(version) + "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";").c_str());
  if (s.ok()) s = Exec("COMMIT");
  if (!s.ok()) {
    (void)Exec("ROLLBACK");
    return fail(s.reason());
  }
  return Status::Ok();
}

int SendJournal::SchemaVersion() {
  Statement s(db_, "PRAGMA user_version");
  return s && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : 0;
}

Status SendJournal::Check() {
  Statement s(db_, "PRAGMA quick_check");
  std::string problems;
  int step = SQLITE_ERROR;
  while (s && (step = sqlite3_step(s.get())) == SQLITE_ROW) {
    const std::string line = Text(s.get(), 0);
    if (line == "ok") continue;
    if (!problems.empty()) problems += "; ";
    problems += line;
    if (problems.size() > 300) break;
  }
  if (problems.empty() && step != SQLITE_DONE) problems = sqlite3_errmsg(db_);
  if (problems.empty()) return Status::Ok();
  return Status::Error(StatusKind::kInvalidData, "is damaged (" + problems + ")");
}

Status SendJournal::Find(const std::string& destination, const std::string& kind, const std::string& path,
                         std::optional<JournalEntry>& entry) {
  entry.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, std::string("SELECT ") + Columns() +
                       " FROM reports WHERE destination = ?1 AND kind = ?2 AND path = ?3");
  if (!s) return ReadError();
  sqlite3_bind_text(s.get(), 1, destination.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s.get(), 2, kind.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s.get(), 3, path.c_str(), -1, SQLITE_TRANSIENT);
  const int step = sqlite3_step(s.get());
  if (step == SQLITE_DONE) return Status::Ok();
  if (step != SQLITE_ROW) return ReadError();
  entry = ReadRow(s.get());
  return Status::Ok();
}

Status SendJournal::Knows(const std::string& destination, bool& known) {
  known = false;
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT 1 FROM reports WHERE destination = ?1 LIMIT 1");
  if (!s) return ReadError();
  sqlite3_bind_text(s.get(), 1, destination.c_str(), -1, SQLITE_TRANSIENT);
  const int step = sqlite3_step(s.get());
  if (step != SQLITE_ROW && step != SQLITE_DONE) return ReadError();
  known = step == SQLITE_ROW;
  return Status::Ok();
}

Status SendJournal::ReadError() const {
  return Status::Error(StatusKind::kIoError, "journal " + path_ + ": cannot be read: " + sqlite3_errmsg(db_) +
                                                 "; " + kNewJournalAdvice);
}

Status SendJournal::Put(const JournalEntry& e) {
  std::lock_guard<std::mutex> lock(mutex_);
  return PutLocked(e);
}

Status SendJournal::PutAll(const std::vector<const JournalEntry*>& entries) {
  if (entries.empty()) return Status::Ok();
  std::lock_guard<std::mutex> lock(mutex_);
  if (Status s = Exec("BEGIN IMMEDIATE"); !s.ok()) return Status::Error("journal: " + s.reason());
  for (const JournalEntry* e : entries) {
    if (Status s = PutLocked(*e); !s.ok()) {
      (void)Exec("ROLLBACK");
      return s;
    }
  }
  if (Status s = Exec("COMMIT"); !s.ok()) {
    (void)Exec("ROLLBACK");
    return Status::Error("journal: " + s.reason());
  }
  return Status::Ok();
}

Status SendJournal::PutLocked(const JournalEntry& e) {
  {
    Statement keep(db_, std::string("INSERT INTO history SELECT ") + Columns() +
                            ", updated FROM reports WHERE destination = ?1 AND kind = ?2 AND path = ?3 AND "
                            "sop_instance_uid != ?4 AND state IN ('sent', 'verified')");
    if (!keep) return Status::Error(StatusKind::kIoError, std::string("journal: ") + sqlite3_errmsg(db_));
    sqlite3_bind_text(keep.get(), 1, e.destination.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(keep.get(), 2, e.kind.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(keep.get(), 3, e.path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(keep.get(), 4, e.identity.sopInstanceUid.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(keep.get()) != SQLITE_DONE)
      return Status::Error(StatusKind::kIoError, std::string("journal: ") + sqlite3_errmsg(db_));
  }
  Statement s(db_, std::string("INSERT OR REPLACE INTO reports (") + Columns() +
                       ", updated) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
                       "?17, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))");
  if (!s) return Status::Error(std::string("journal: ") + sqlite3_errmsg(db_));
  const auto text = [&](int i, const std::string& v) { sqlite3_bind_text(s.get(), i, v.c_str(), -1, SQLITE_TRANSIENT); };
  text(1, e.destination);
  text(2, e.kind);
  text(3, e.path);
  sqlite3_bind_int64(s.get(), 4, e.size);
  sqlite3_bind_int64(s.get(), 5, e.mtimeNs);
  text(6, e.sha256);
  text(7, e.identity.sopClassUid);
  text(8, e.identity.sopInstanceUid);
  text(9, e.identity.studyInstanceUid);
  text(10, e.identity.seriesInstanceUid);
  text(11, e.identity.patientName);
  text(12, e.identity.patientId);
  text(13, e.identity.studyDate);
  text(14, JournalStateName(e.state));
  if (e.statusCode >= 0) sqlite3_bind_int(s.get(), 15, e.statusCode);
  else sqlite3_bind_null(s.get(), 15);
  text(16, e.lastError);
  sqlite3_bind_int(s.get(), 17, e.attempts);
  if (sqlite3_step(s.get()) != SQLITE_DONE) return Status::Error(std::string("journal: ") + sqlite3_errmsg(db_));
  return Status::Ok();
}

Status SendJournal::OtherObjects(const std::string& destination, const std::string& kind, const std::string& path,
                                 std::vector<std::string>& kinds) {
  kinds.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT kind FROM reports WHERE destination = ?1 AND path = ?2 AND kind != ?3 AND "
                   "state IN ('sent', 'verified') ORDER BY kind");
  if (!s) return ReadError();
  sqlite3_bind_text(s.get(), 1, destination.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s.get(), 2, path.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s.get(), 3, kind.c_str(), -1, SQLITE_TRANSIENT);
  int step;
  while ((step = sqlite3_step(s.get())) == SQLITE_ROW) kinds.push_back(Text(s.get(), 0));
  if (step != SQLITE_DONE) return ReadError();
  return Status::Ok();
}

std::vector<JournalEntry> SendJournal::History(const std::string& destination, const std::string& kind,
                                               const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<JournalEntry> entries;
  Statement s(db_, std::string("SELECT ") + Columns() +
                       " FROM history WHERE destination = ?1 AND kind = ?2 AND path = ?3 ORDER BY rowid");
  if (!s) return entries;
  sqlite3_bind_text(s.get(), 1, destination.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s.get(), 2, kind.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s.get(), 3, path.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(s.get()) == SQLITE_ROW) entries.push_back(ReadRow(s.get()));
  return entries;
}

std::vector<JournalEntry> SendJournal::All() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<JournalEntry> entries;
  Statement s(db_, std::string("SELECT ") + Columns() + " FROM reports ORDER BY path, destination, kind");
  while (s && sqlite3_step(s.get()) == SQLITE_ROW) entries.push_back(ReadRow(s.get()));
  return entries;
}

}  // namespace pelmora::exchange
