// SPDX-License-Identifier: Apache-2.0
#include "archive/index/archive_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "archive/archive_walker.h"
#include "archive/date_sort_key.h"
#include "archive/listing_order.h"
#include "archive/local_name.h"
#include "archive/page_text_file.h"
#include "archive/page_text_search.h"
#include "archive/posix_entries.h"
#include "archive/read_ahead.h"
#include "pelmora/render.h"

namespace pelmora {

namespace {

constexpr int kApplicationId = 0x504C4958;  // "PLIX", in the database header
constexpr int kSchemaVersion = 2;
// A report's cleaned name, ID and exam date fields: bytes 32 to 113 of its head.
constexpr int kFieldsOffset = kPatientNameOffset;
constexpr int kFieldsSize = kHeadBytes - kFieldsOffset;
// Readers of file times and heads, the calling thread included. A new
// index reads every file: beyond four readers they wait for each other on
// the process's table of open files. An update mostly checks times, which
// takes no file descriptor and goes on scaling with the processors.
constexpr int kBuildReaders = 4;
constexpr int kCheckReaders = 16;

const char kSchema[] =
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
    // One row per regular file of the folder (links to one included), by the
    // name the file system spells: its identity, size and times (nanoseconds)
    // when it was read, what it was (0 unreadable, 1 not a report, 2 a
    // report) and for a report its cleaned head fields and date sort key.
    "CREATE TABLE files(name BLOB PRIMARY KEY, id INTEGER NOT NULL, ino INTEGER NOT NULL,"
    " size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL, outcome INTEGER NOT NULL,"
    " head BLOB, date_key TEXT, text_state INTEGER NOT NULL) WITHOUT ROWID;"
    // The page's text of a report (files.id), in reading order with a line
    // break after each line, once a search with words of the page needed it.
    "CREATE TABLE page_text(id INTEGER PRIMARY KEY, reading TEXT NOT NULL);";

enum Outcome : uint8_t { kUnreadable = 0, kNotReport = 1, kReport = 2 };
// What the index holds of a report's page text: not read yet, in page_text,
// nothing to search (a file too short, a page refused), or its text could
// not be read (read again by every search that needs it).
enum TextState : uint8_t { kTextUnknown = 0, kTextStored = 1, kTextNone = 2, kTextUnreadable = 3 };

struct Attrs {
  int64_t ino = 0, size = -1, mtime = 0, ctime = 0;
  bool operator==(const Attrs&) const = default;
};

int64_t Ns(const statx_timestamp& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

int64_t NowNs() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The attributes of name in the open folder, links followed; 0, or the errno value.
int StatAt(int folder, const char* name, Attrs& attrs, bool& regular) {
  struct statx st {};
  if (::statx(folder, name, AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME,
              &st) != 0)
    return errno;
  attrs = {static_cast<int64_t>(st.stx_ino), static_cast<int64_t>(st.stx_size), Ns(st.stx_mtime), Ns(st.stx_ctime)};
  regular = S_ISREG(st.stx_mode);
  return 0;
}

// Times so recent that a change may not have moved them: stored so that
// they never compare equal, and the next search reads the file again.
void MarkIfRacy(Attrs& attrs, int64_t started, int64_t window) {
  if (attrs.mtime >= started - window || attrs.ctime >= started - window) attrs.ctime = -1;
}

struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// A failure of the database, by its SQLite code.
struct DbError {
  int code = SQLITE_OK;
  std::string what;
  bool Damaged() const {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
  }
};

class Database {
 public:
  ~Database() {
    if (db_) sqlite3_close_v2(db_);
  }
  sqlite3* db() const { return db_; }
  sqlite3** out() { return &db_; }
  DbError Error(const char* what) const {
    return {db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN,
            std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open")};
  }
  bool Exec(const char* sql, DbError& error) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = Error(sql);
    return false;
  }
  Statement Prepare(const char* sql, DbError& error) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) error = Error(sql);
    return Statement(s);
  }
  // The integer an SQL query of one value gives; fallback when it gives none.
  bool Integer(const char* sql, int64_t& value, DbError& error) {
    Statement s = Prepare(sql, error);
    if (!s) return false;
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) value = sqlite3_column_int64(s.get(), 0);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      error = Error(sql);
      return false;
    }
    return true;
  }

 private:
  sqlite3* db_ = nullptr;
};

// What is at the index path before it is opened.
enum class FileState { kMissing, kEmpty, kIndex, kOther };

FileState Inspect(const QByteArray& path) {
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) return errno == ENOENT ? FileState::kMissing : FileState::kOther;
  if (!S_ISREG(st.st_mode)) return FileState::kOther;
  if (st.st_size == 0) return FileState::kEmpty;
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return FileState::kOther;
  uint8_t header[100] = {};
  const ssize_t n = ::read(fd, header, sizeof header);
  ::close(fd);
  static const char kMagic[] = "SQLite format 3";
  if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0)
    return FileState::kOther;
  const uint32_t id = uint32_t{header[68]} << 24 | uint32_t{header[69]} << 16 | uint32_t{header[70]} << 8 | header[71];
  return id == static_cast<uint32_t>(kApplicationId) ? FileState::kIndex : FileState::kOther;
}

bool SetUp(Database& db, const char* pragmas, DbError& error) {
  sqlite3_busy_timeout(db.db(), 10000);
  return db.Exec(pragmas, error);
}

// The pragmas of every use: cells checked as they are read (a damaged page
// is refused, not trusted), the file mapped, a large cache.
constexpr const char kCommonPragmas[] =
    "PRAGMA cell_size_check=ON; PRAGMA mmap_size=1073741824; PRAGMA cache_size=-32768; PRAGMA temp_store=MEMORY;";

enum class Opened { kReady, kRebuild, kFailed };

// The index at path, ready for its update; kRebuild (with a warning) when it
// is of another version, another folder, or a layout this program cannot read.
Opened OpenExisting(Database& db, const QByteArray& path, const QByteArray& root, QStringList& warnings,
                    const QString& shown, DbError& error) {
  if (sqlite3_open_v2(path.constData(), db.out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
    error = db.Error("open");
    return Opened::kFailed;
  }
  // A cache: a crash may lose the last update but leaves the file whole
  // (write-ahead log), and a lost update is made again by the next search.
  if (!SetUp(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", error) || !db.Exec(kCommonPragmas, error))
    return Opened::kFailed;
  int64_t application = 0, version = 0;
  if (!db.Integer("PRAGMA application_id", application, error) || !db.Integer("PRAGMA user_version", version, error))
    return Opened::kFailed;
  if (application != kApplicationId || version != kSchemaVersion) {
    warnings << QStringLiteral("index '%1' is of another version; made afresh").arg(shown);
    return Opened::kRebuild;
  }
  // Every table and column the update uses, and the folder it belongs to.
  Statement check =
      db.Prepare("SELECT name, id, ino, size, mtime, ctime, outcome, head, date_key, text_state FROM files"
                 " JOIN page_text USING (id) LIMIT 0",
                 error);
  Statement folder = check ? db.Prepare("SELECT value FROM meta WHERE key = 'folder'", error) : Statement();
  if (!folder) {
    if (error.Damaged()) return Opened::kFailed;
    warnings << QStringLiteral("index '%1' is not one this program can read; made afresh").arg(shown);
    return Opened::kRebuild;
  }
  const int rc = sqlite3_step(folder.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    error = db.Error("meta");
    return Opened::kFailed;
  }
  const QByteArray stored = rc == SQLITE_ROW ? QByteArray(static_cast<const char*>(sqlite3_column_blob(folder.get(), 0)),
                                                          sqlite3_column_bytes(folder.get(), 0))
                                             : QByteArray();
  if (stored != root) {
    warnings << QStringLiteral("index '%1' belongs to the folder '%2'; made afresh for this one")
                    .arg(shown, DecodeLocalName(std::string_view(stored.constData(), size_t(stored.size()))));
    return Opened::kRebuild;
  }
  return Opened::kReady;
}

// A new index at path (a temporary name: it is renamed into place once
// whole, so that no one ever opens half of it), written without a journal.
bool CreateFresh(Database& db, const QByteArray& path, const QByteArray& root, DbError& error) {
  ::unlink(path.constData());
  if (sqlite3_open_v2(path.constData(), db.out(),
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXCLUSIVE,
                      nullptr) != SQLITE_OK) {
    error = db.Error("create");
    return false;
  }
  const std::string setup = std::string("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") + kCommonPragmas + kSchema +
                            "PRAGMA application_id=" + std::to_string(kApplicationId) +
                            "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
  if (!SetUp(db, setup.c_str(), error)) return false;
  Statement folder = db.Prepare("INSERT INTO meta(key, value) VALUES('folder', ?)", error);
  if (!folder) return false;
  sqlite3_bind_blob(folder.get(), 1, root.constData(), int(root.size()), SQLITE_STATIC);
  if (sqlite3_step(folder.get()) != SQLITE_DONE) {
    error = db.Error("meta");
    return false;
  }
  return true;
}

// Makes the new index at from the one at to: written through, switched to
// its write-ahead log for later updates, closed, renamed.
bool PutInPlace(Database& db, const QByteArray& from, const QByteArray& to, DbError& error) {
  if (!db.Exec("PRAGMA journal_mode=WAL;", error)) return false;
  sqlite3_close_v2(db.db());
  *db.out() = nullptr;
  const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
  // It holds patients' names: the user's alone.
  const bool synced = fd >= 0 && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  // Logs of an index that was there are not this one's.
  ::unlink((to + "-wal").constData());
  ::unlink((to + "-shm").constData());
  if (!synced || ::rename(from.constData(), to.constData()) != 0) {
    error = {SQLITE_IOERR, std::string("rename: ") + std::strerror(errno)};
    ::unlink(from.constData());
    return false;
  }
  return true;
}

// A file the index knows, as its last update left it.
struct Known {
  uint32_t nameOffset;
  uint16_t nameLength;
  bool matched;
  uint8_t outcome;
  int64_t id;
  Attrs attrs;
  uint32_t head;  // index into the heads kept for matched reports
  uint8_t textState;
};

// A file of this update: known, listed, or both.
struct Item {
  const char* name;
  uint16_t length;
  int32_t known;  // index into the known files, or -1
};

// What the readers found for an item.
constexpr int kDateKeyBytes = 64;  // a date key as UTF-8: at most 17 characters of 3 bytes

struct Slot {
  enum State : uint8_t { kUnchanged, kRead, kVanished };
  State state = kUnchanged;
  uint8_t outcome = kUnreadable;
  bool matched = false;
  uint8_t keyLength = 0;
  Attrs attrs;
  uint8_t head[kHeadBytes];
  char key[kDateKeyBytes];  // the date sort key of a report read, as UTF-8
  // The page's text, when this search needs it and read it.
  bool textRead = false;
  uint8_t textState = kTextUnknown;
  std::u32string reading;
};

using Fields = std::array<uint8_t, kFieldsSize>;

// The page text kept as its reading: the lines are what ends at each line break.
PageText PageTextOfReading(const std::u32string& reading) {
  PageText page;
  page.reading = reading;
  uint32_t start = 0;
  for (uint32_t i = 0; i < reading.size(); ++i) {
    if (reading[i] != U'\n') continue;
    PageTextLine line{};
    line.readingOffset = start;
    line.readingLength = i - start;
    page.lines.push_back(line);
    start = i + 1;
  }
  return page;
}

ResultRow MakeRow(std::string_view name, const uint8_t* cleanedHead, const QString& folder) {
  const HeadTexts texts = ReadHeadTexts(cleanedHead);
  return ResultRow{DecodeLocalName(name), texts.name, texts.id, texts.date, MakeDateSortKey(texts.date), folder, {}, {}};
}

class Update {
 public:
  // fresh: a new, empty index, written in one go.
  Update(Database& db, int folder, const QString& rootSlash, const SearchPatterns& patterns, int64_t racyWindow,
         bool fresh, const std::atomic<bool>* stop, TextLines textLines, IndexedSearch& result)
      : db_(db), folder_(folder), rootSlash_(rootSlash), patterns_(patterns), racyWindow_(racyWindow), fresh_(fresh),
        stop_(stop), textLines_(textLines == TextLines::kAll ? TextLines::kAll : TextLines::kFirst),
        needText_(!patterns.text.empty()), result_(result) {}
  // Whether the update ended because it was asked to stop (nothing written).
  bool Stopped() const { return stopped_; }

  // Brings the index up to date and answers; false with error on a failure
  // of the database. relist: list the folder whatever its times say. Sets
  // again when the folder changed though its times said not: nothing was
  // written, and the update is to be run again with relist.
  bool Run(bool relist, bool& again, DbError& error);

 private:
  bool LoadState(DbError& error);
  bool LoadKnown(DbError& error);
  int ListFolder();  // 0 or the errno value
  void Examine(size_t i, Slot& slot) const;
  void ReadText(const char* name, Slot& slot) const;
  // The page text the index holds for report id; false on a failure.
  bool LoadText(int64_t id, std::u32string& reading, DbError& error);
  // Keeps what this search read of a report's page text.
  bool SaveText(int64_t id, const Item& item, const Slot& slot, bool fileStored, DbError& error);
  // Rows are written kBatch at a time: one statement's work for many rows.
  static constexpr int kBatch = 16;
  // Writes the file's row (id: its id, known or new).
  bool Store(const Item& item, const Slot& slot, int64_t& id, DbError& error);
  bool Flush(DbError& error);
  bool SaveState(DbError& error);

  Database& db_;
  const int folder_;
  const QString rootSlash_;
  const SearchPatterns& patterns_;
  const int64_t racyWindow_;
  const bool fresh_;
  const std::atomic<bool>* stop_;
  const TextLines textLines_;
  const bool needText_;  // a text criterion: matched reports need their page text
  bool stopped_ = false;
  IndexedSearch& result_;
  int64_t started_ = NowNs();
  Attrs folderNow_, folderStored_;
  std::string knownNames_, listedNames_;
  std::vector<Known> known_;
  std::vector<Fields> heads_;
  std::vector<Item> items_;
  std::vector<int32_t> gone_;  // known files no longer listed
  int64_t nextId_ = 1;
  bool vanished_ = false;  // a known file is gone though the folder's times said nothing changed
  Statement upsert_, upsertBatch_, remove_, textOf_, textSave_, textDrop_, textState_;
  // Rows waiting for their statement: the values of the columns.
  struct Pending {
    const char* name;
    uint16_t length;
    uint8_t outcome;
    uint8_t keyLength;
    uint8_t textState;
    int64_t id;
    Attrs attrs;
    Fields head;
    char key[kDateKeyBytes];
  };
  std::vector<Pending> pending_;
};

bool Update::LoadState(DbError& error) {
  Statement s = db_.Prepare("SELECT key, value FROM meta WHERE key LIKE 'folder_%'", error);
  if (!s) return false;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    const int64_t v = sqlite3_column_int64(s.get(), 1);
    if (key == "folder_ino") folderStored_.ino = v;
    if (key == "folder_mtime") folderStored_.mtime = v;
    if (key == "folder_ctime") folderStored_.ctime = v;
    if (key == "folder_size") folderStored_.size = v;
  }
  if (rc != SQLITE_DONE) {
    error = db_.Error("meta");
    return false;
  }
  return true;
}

bool Update::LoadKnown(DbError& error) {
  Statement s =
      db_.Prepare("SELECT name, id, ino, size, mtime, ctime, outcome, head, text_state FROM files ORDER BY name", error);
  if (!s) return false;
  int rc;
  uint8_t head[kHeadBytes] = {};
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    sqlite3_stmt* r = s.get();
    Known k{};
    const int length = sqlite3_column_bytes(r, 0);
    k.nameOffset = static_cast<uint32_t>(knownNames_.size());
    k.nameLength = static_cast<uint16_t>(std::min(length, 0xFFFF));
    knownNames_.append(static_cast<const char*>(sqlite3_column_blob(r, 0)), k.nameLength);
    knownNames_.push_back('\0');
    k.id = sqlite3_column_int64(r, 1);
    nextId_ = std::max(nextId_, k.id + 1);
    k.attrs = {sqlite3_column_int64(r, 2), sqlite3_column_int64(r, 3), sqlite3_column_int64(r, 4),
               sqlite3_column_int64(r, 5)};
    const int64_t outcome = sqlite3_column_int64(r, 6);
    k.outcome = outcome == kNotReport || outcome == kReport ? static_cast<uint8_t>(outcome) : uint8_t{kUnreadable};
    const int64_t text = sqlite3_column_int64(r, 8);
    k.textState = text >= kTextUnknown && text <= kTextUnreadable ? static_cast<uint8_t>(text) : uint8_t{kTextUnknown};
    if (k.outcome == kReport) {
      // A report without its whole head is read again.
      if (sqlite3_column_bytes(r, 7) != kFieldsSize) {
        k.outcome = kUnreadable;
      } else {
        std::memcpy(head + kFieldsOffset, sqlite3_column_blob(r, 7), kFieldsSize);
        k.matched = MatchHeadFields(head, patterns_);
        if (k.matched) {
          k.head = static_cast<uint32_t>(heads_.size());
          heads_.emplace_back();
          std::memcpy(heads_.back().data(), head + kFieldsOffset, kFieldsSize);
        }
      }
    }
    known_.push_back(k);
  }
  if (rc != SQLITE_DONE) {
    error = db_.Error("files");
    return false;
  }
  return true;
}

int Update::ListFolder() {
  const int listing = ::dup(folder_);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    const int e = errno;
    if (listing >= 0) ::close(listing);
    return e;
  }
  std::vector<std::pair<uint32_t, uint16_t>> names;
  while (const dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    if (EntryKindAt(folder_, d->d_name, d->d_type) != 0) continue;  // regular files and links to them only
    const size_t length = std::min<size_t>(std::strlen(d->d_name), 0xFFFF);
    names.emplace_back(static_cast<uint32_t>(listedNames_.size()), static_cast<uint16_t>(length));
    listedNames_.append(d->d_name, length);
    listedNames_.push_back('\0');
  }
  ::closedir(dir);
  const auto view = [](const std::string& buffer, uint32_t offset, uint16_t length) {
    return std::string_view(buffer.data() + offset, length);
  };
  std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) {
    return view(listedNames_, a.first, a.second) < view(listedNames_, b.first, b.second);
  });
  // Both in byte order: a merge.
  size_t k = 0;
  for (const auto& [offset, length] : names) {
    const std::string_view name = view(listedNames_, offset, length);
    while (k < known_.size() && view(knownNames_, known_[k].nameOffset, known_[k].nameLength) < name)
      gone_.push_back(static_cast<int32_t>(k++));
    int32_t match = -1;
    if (k < known_.size() && view(knownNames_, known_[k].nameOffset, known_[k].nameLength) == name)
      match = static_cast<int32_t>(k++);
    items_.push_back({listedNames_.data() + offset, length, match});
  }
  while (k < known_.size()) gone_.push_back(static_cast<int32_t>(k++));
  return 0;
}

void Update::Examine(size_t i, Slot& slot) const {
  const Item& item = items_[i];
  const Known* known = item.known >= 0 ? &known_[size_t(item.known)] : nullptr;
  bool regular = false;
  const int error = StatAt(folder_, item.name, slot.attrs, regular);
  if (error != 0 || !regular) {
    // Listed just now as a file and gone since (read as the walk would, and
    // found unreadable), or known and gone without the folder showing it.
    slot.state = known && listedNames_.empty() ? Slot::kVanished : Slot::kRead;
    slot.outcome = kUnreadable;
    slot.attrs = {};
    return;
  }
  slot.textRead = false;
  if (known && known->outcome != kUnreadable && known->attrs == slot.attrs) {
    slot.state = Slot::kUnchanged;
    slot.outcome = known->outcome;
    slot.matched = known->matched;
    if (needText_ && slot.matched && (known->textState == kTextUnknown || known->textState == kTextUnreadable))
      ReadText(item.name, slot);
    return;
  }
  slot.state = Slot::kRead;
  const int64_t count = ReadPartAt(folder_, item.name, 0, slot.head, kHeadBytes);
  slot.matched = false;
  if (count < 0) {
    slot.outcome = kUnreadable;
  } else if (!PassesFileCheck(slot.head, count)) {
    slot.outcome = kNotReport;
  } else {
    slot.outcome = kReport;
    CleanHeadTexts(slot.head);
    slot.matched = MatchHeadFields(slot.head, patterns_);
    const QByteArray key = MakeDateSortKey(Cp437Text(slot.head + kExamDateOffset, kExamDateSize)).toUtf8();
    slot.keyLength = static_cast<uint8_t>(std::min<qsizetype>(key.size(), kDateKeyBytes));
    std::memcpy(slot.key, key.constData(), slot.keyLength);
    if (needText_ && slot.matched) ReadText(item.name, slot);
  }
  MarkIfRacy(slot.attrs, started_, racyWindow_);
}

void Update::ReadText(const char* name, Slot& slot) const {
  thread_local PageText page;
  slot.textRead = true;
  slot.reading.clear();
  const FileTextOutcome outcome = ReadFilePageText(page, [this, name](uint64_t offset, uint8_t* into, size_t size) {
    return ReadPartAt(folder_, name, offset, into, size);
  });
  if (outcome == FileTextOutcome::kUnreadable) {
    slot.textState = kTextUnreadable;
    return;
  }
  if (outcome == FileTextOutcome::kNoText) {
    slot.textState = kTextNone;
    return;
  }
  slot.textState = kTextStored;
  slot.reading = page.reading;
}

bool Update::Store(const Item& item, const Slot& slot, int64_t& id, DbError& error) {
  id = item.known >= 0 ? known_[size_t(item.known)].id : nextId_++;
  Pending p{item.name, item.length, slot.outcome, slot.keyLength,
            slot.textRead ? slot.textState : uint8_t{kTextUnknown}, id, slot.attrs, {}, {}};
  // An unreadable file is read again by every search.
  if (slot.outcome == kUnreadable) p.attrs.ctime = -1;
  if (slot.outcome == kReport) {
    std::memcpy(p.head.data(), slot.head + kFieldsOffset, kFieldsSize);
    std::memcpy(p.key, slot.key, slot.keyLength);
  }
  pending_.push_back(p);
  return pending_.size() < static_cast<size_t>(kBatch) || Flush(error);
}

bool Update::Flush(DbError& error) {
  const auto bind = [](sqlite3_stmt* s, int column, const Pending& p) {
    sqlite3_bind_blob(s, column + 1, p.name, p.length, SQLITE_STATIC);
    sqlite3_bind_int64(s, column + 2, p.id);
    sqlite3_bind_int64(s, column + 3, p.attrs.ino);
    sqlite3_bind_int64(s, column + 4, p.attrs.size);
    sqlite3_bind_int64(s, column + 5, p.attrs.mtime);
    sqlite3_bind_int64(s, column + 6, p.attrs.ctime);
    sqlite3_bind_int64(s, column + 7, p.outcome);
    if (p.outcome == kReport) {
      sqlite3_bind_blob(s, column + 8, p.head.data(), kFieldsSize, SQLITE_STATIC);
      sqlite3_bind_text(s, column + 9, p.key, p.keyLength, SQLITE_STATIC);
    } else {
      sqlite3_bind_null(s, column + 8);
      sqlite3_bind_null(s, column + 9);
    }
    sqlite3_bind_int64(s, column + 10, p.textState);
  };
  const auto step = [&](sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) return true;
    error = db_.Error("files");
    return false;
  };
  if (pending_.size() == static_cast<size_t>(kBatch)) {
    for (int i = 0; i < kBatch; ++i) bind(upsertBatch_.get(), 10 * i, pending_[size_t(i)]);
    if (!step(upsertBatch_.get())) return false;
  } else {
    for (const Pending& p : pending_) {
      bind(upsert_.get(), 0, p);
      if (!step(upsert_.get())) return false;
    }
  }
  pending_.clear();
  return true;
}

bool Update::LoadText(int64_t id, std::u32string& reading, DbError& error) {
  sqlite3_stmt* s = textOf_.get();
  sqlite3_bind_int64(s, 1, id);
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                           sqlite3_column_bytes(s, 0));
    reading = text.toStdU32String();
  }
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    error = db_.Error("page_text");
    return false;
  }
  if (rc == SQLITE_DONE) reading.clear();  // a text said stored and not there: nothing to match
  return true;
}

bool Update::SaveText(int64_t id, const Item& item, const Slot& slot, bool fileStored, DbError& error) {
  const auto step = [&](sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) return true;
    error = db_.Error("page_text");
    return false;
  };
  if (slot.textRead && slot.textState == kTextStored) {
    const QByteArray text = QString::fromUcs4(slot.reading.data(), qsizetype(slot.reading.size())).toUtf8();
    sqlite3_bind_int64(textSave_.get(), 1, id);
    sqlite3_bind_text(textSave_.get(), 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    if (!step(textSave_.get())) return false;
  } else {
    // A file read again without its text, or with none: what was kept is void.
    sqlite3_bind_int64(textDrop_.get(), 1, id);
    if (!step(textDrop_.get())) return false;
  }
  if (fileStored) return true;  // its row holds the new state already
  sqlite3_bind_int64(textState_.get(), 1, slot.textState);
  sqlite3_bind_blob(textState_.get(), 2, item.name, item.length, SQLITE_STATIC);
  return step(textState_.get());
}

bool Update::SaveState(DbError& error) {
  Attrs state = folderNow_;
  MarkIfRacy(state, started_, racyWindow_);
  Statement s = db_.Prepare("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)", error);
  if (!s) return false;
  for (const auto& [key, value] : {std::pair{"folder_ino", state.ino}, std::pair{"folder_size", state.size},
                                   std::pair{"folder_mtime", state.mtime}, std::pair{"folder_ctime", state.ctime}}) {
    sqlite3_bind_text(s.get(), 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int64(s.get(), 2, value);
    if (sqlite3_step(s.get()) != SQLITE_DONE) {
      error = db_.Error("meta");
      return false;
    }
    sqlite3_reset(s.get());
  }
  return true;
}

bool Update::Run(bool relist, bool& again, DbError& error) {
  again = false;
  bool regular = false;
  if (const int e = StatAt(folder_, ".", folderNow_, regular); e != 0) folderNow_ = {};
  if (!db_.Exec(fresh_ ? "BEGIN" : "BEGIN IMMEDIATE", error) || !LoadState(error) || !LoadKnown(error)) return false;
  relist = relist || folderNow_.size < 0 || !(folderNow_ == folderStored_);
  if (relist) {
    if (ListFolder() != 0) {
      // Listable a moment ago: answer as the walk would from the files known.
      relist = false;
    }
  }
  if (!relist) {
    items_.reserve(known_.size());
    for (size_t k = 0; k < known_.size(); ++k)
      items_.push_back({knownNames_.data() + known_[k].nameOffset, known_[k].nameLength, static_cast<int32_t>(k)});
  }
  result_.listed = relist;
  upsert_ = db_.Prepare(
      "INSERT OR REPLACE INTO files(name, id, ino, size, mtime, ctime, outcome, head, date_key, text_state)"
      " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      error);
  std::string batch =
      "INSERT OR REPLACE INTO files(name, id, ino, size, mtime, ctime, outcome, head, date_key, text_state) VALUES";
  for (int i = 0; i < kBatch; ++i) batch += i == 0 ? "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  upsertBatch_ = db_.Prepare(batch.c_str(), error);
  remove_ = db_.Prepare("DELETE FROM files WHERE name = ?", error);
  textOf_ = db_.Prepare("SELECT reading FROM page_text WHERE id = ?", error);
  textSave_ = db_.Prepare("INSERT OR REPLACE INTO page_text(id, reading) VALUES(?, ?)", error);
  textDrop_ = db_.Prepare("DELETE FROM page_text WHERE id = ?", error);
  textState_ = db_.Prepare("UPDATE files SET text_state = ? WHERE name = ?", error);
  if (!upsert_ || !upsertBatch_ || !remove_ || !textOf_ || !textSave_ || !textDrop_ || !textState_) return false;

  std::vector<std::pair<std::string_view, ResultRow>> rows;
  std::vector<std::string_view> skipped;
  {
    const int readers =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, fresh_ ? kBuildReaders : kCheckReaders);
    ReadAheadPool pool(items_.size() > ReadAheadPool::kChunk ? readers - 1 : 0);
    std::vector<Slot> found(std::min(items_.size(), ReadAheadPool::kWindow));
    pool.Begin(items_.size(), [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end && !pool.Cancelled(); ++i) Examine(i, found[i % ReadAheadPool::kWindow]);
    });
    for (size_t i = 0; i < items_.size(); ++i) {
      pool.Wait(i);
      const Item& item = items_[i];
      const Slot& slot = found[i % ReadAheadPool::kWindow];
      const std::string_view name(item.name, item.length);
      if (slot.state == Slot::kVanished) {
        vanished_ = true;
        break;
      }
      if (stop_ && (i & 1023) == 0 && stop_->load(std::memory_order_relaxed)) {
        stopped_ = true;
        break;
      }
      int64_t id = item.known >= 0 ? known_[size_t(item.known)].id : 0;
      if (slot.state == Slot::kRead) {
        ++result_.filesRead;
        if (!Store(item, slot, id, error)) return false;
      }
      if ((slot.textRead || (slot.state == Slot::kRead && item.known >= 0)) &&
          !SaveText(id, item, slot, slot.state == Slot::kRead, error))
        return false;
      if (slot.outcome == kUnreadable) skipped.push_back(name);
      if (slot.outcome != kReport) continue;
      std::vector<TextLineMatch> lines;
      if (needText_ && slot.matched) {
        // As the walk: a report whose text cannot be read is skipped as
        // unreadable; one without text to search does not match.
        const uint8_t text = slot.textRead ? slot.textState : known_[size_t(item.known)].textState;
        if (text == kTextUnreadable) {
          skipped.push_back(name);
          continue;
        }
        ++result_.filesSearched;
        if (text != kTextStored) continue;
        std::u32string stored;
        if (!slot.textRead && !LoadText(id, stored, error)) return false;
        const PageText page = PageTextOfReading(slot.textRead ? slot.reading : stored);
        if (!MatchPageText(page, patterns_.text, textLines_, &lines)) continue;
      } else {
        ++result_.filesSearched;
        if (!slot.matched) continue;
      }
      ResultRow row;
      if (slot.state == Slot::kRead) {
        row = MakeRow(name, slot.head, rootSlash_);
      } else {
        uint8_t head[kHeadBytes] = {};
        std::memcpy(head + kFieldsOffset, heads_[known_[size_t(item.known)].head].data(), kFieldsSize);
        row = MakeRow(name, head, rootSlash_);
      }
      if (!lines.empty()) row.textLine = lines.front().text;
      if (textLines_ == TextLines::kAll) row.textLines = std::move(lines);
      rows.emplace_back(name, std::move(row));
    }
    pool.End();
  }
  // A new index is dropped whole; a transaction of an old one is undone.
  if (stopped_) return fresh_ || db_.Exec("ROLLBACK", error);
  if (!vanished_ && !Flush(error)) return false;
  if (vanished_) {
    // The folder changed without its times showing it: listed after all.
    again = true;
    return db_.Exec("ROLLBACK", error);
  }
  for (const int32_t k : gone_) {
    const Known& known = known_[size_t(k)];
    sqlite3_bind_int64(textDrop_.get(), 1, known.id);
    const int dropped = sqlite3_step(textDrop_.get());
    sqlite3_reset(textDrop_.get());
    if (dropped != SQLITE_DONE) {
      error = db_.Error("page_text");
      return false;
    }
    sqlite3_bind_blob(remove_.get(), 1, knownNames_.data() + known.nameOffset, known.nameLength, SQLITE_STATIC);
    const int rc = sqlite3_step(remove_.get());
    sqlite3_reset(remove_.get());
    if (rc != SQLITE_DONE) {
      error = db_.Error("files");
      return false;
    }
  }
  if (relist && !SaveState(error)) return false;
  if (!db_.Exec("COMMIT", error)) return false;

  // The walk's order: by ListingLess, not by bytes.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return ListingLess(a.first, b.first); });
  std::sort(skipped.begin(), skipped.end(), [](std::string_view a, std::string_view b) { return ListingLess(a, b); });
  result_.rows.reserve(rows.size());
  for (auto& [name, row] : rows) result_.rows.push_back(std::move(row));
  for (const std::string_view name : skipped) result_.skippedFiles << DecodeLocalName(name);
  return true;
}

// The search without the index, as the walk does it.
Status Walk(const QString& folder, const SearchCriteria& criteria, TextLines textLines, IndexedSearch& result) {
  ArchiveWalker walker(folder, criteria);
  walker.SetTextLines(textLines);
  if (Status started = walker.Start(); !started) return started;
  while (walker.SearchBatch(1000, [&](const ResultRow& row) { result.rows.push_back(row); })) {
  }
  result.filesSearched = walker.FilesSearched();
  result.skippedFiles = walker.SkippedFiles();
  result.folder = walker.Folder();
  return Status::Ok();
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Status SearchWithIndex(const QString& indexPath, const QString& folder, const SearchCriteria& criteria,
                       IndexedSearch& result, int64_t racyWindowNs, const std::atomic<bool>* stop,
                       TextLines textLines) {
  result = IndexedSearch{};
  const QString base = QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath());
  const QString rootSlash = FolderWithSeparator(base);
  const QByteArray root = EncodeLocalName(base);
  // Opened as the walk opens it, failing as the walk fails.
  const FdCloser folderFd{::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folderFd.fd < 0) return Walk(folder, criteria, textLines, result);
  result.folder = rootSlash;
  const SearchPatterns patterns = MakePatterns(criteria);
  const QByteArray index = EncodeLocalName(indexPath);
  QStringList warnings;
  const FileState state = Inspect(index);
  if (state == FileState::kOther) {
    warnings << QStringLiteral("'%1' is not an archive index: left as it is, and the folder walked").arg(indexPath);
  } else {
    bool fresh = state != FileState::kIndex;
    for (int attempt = 0; attempt < 2; ++attempt) {
      DbError error;
      const QByteArray temporary = index + ".new-" + QByteArray::number(::getpid());
      {
        Database db;
        const Opened opened = fresh ? (CreateFresh(db, temporary, root, error) ? Opened::kReady : Opened::kFailed)
                                    : OpenExisting(db, index, root, warnings, indexPath, error);
        if (opened == Opened::kRebuild) {
          fresh = true;
          continue;
        }
        bool done = false;
        if (opened == Opened::kReady) {
          bool relist = false, again = false;
          for (int run = 0; run < 2 && !done; ++run) {
            IndexedSearch found;
            found.folder = rootSlash;
            {
              Update update(db, folderFd.fd, rootSlash, patterns, racyWindowNs, fresh, stop, textLines, found);
              if (!update.Run(relist, again, error)) break;
              if (update.Stopped()) {
                if (fresh) ::unlink(temporary.constData());
                return Status::Error(StatusKind::kInterrupted, "stopped");
              }
            }
            if (again) {
              relist = true;
              continue;
            }
            if (fresh && !PutInPlace(db, temporary, index, error)) break;
            result = std::move(found);
            done = true;
          }
        }
        if (fresh) ::unlink(temporary.constData());
        if (done) {
          result.warnings = warnings;
          return Status::Ok();
        }
      }
      if (error.Damaged() && attempt == 0) {
        warnings << QStringLiteral("index '%1' is damaged (%2); made afresh")
                        .arg(indexPath, QString::fromStdString(error.what));
        fresh = true;
        continue;
      }
      warnings << QStringLiteral("index '%1' cannot be used (%2); the folder was walked")
                      .arg(indexPath, QString::fromStdString(error.what.empty() ? "it changed while in use" : error.what));
      break;
    }
  }
  const Status walked = Walk(folder, criteria, textLines, result);
  result.warnings = warnings;
  return walked;
}

QString DefaultIndexPath(const QString& dataFolder, const QString& archiveFolder) {
  const QString path = archiveFolder.isEmpty() ? QStringLiteral(".") : archiveFolder;
  const QByteArray absolute = EncodeLocalName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
  const QByteArray digest = QCryptographicHash::hash(absolute, QCryptographicHash::Sha256).toHex().left(24);
  return QDir(dataFolder).filePath(QStringLiteral("archive-index-%1.sqlite").arg(QString::fromLatin1(digest)));
}

}  // namespace pelmora
