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
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "archive/archive_walker.h"
#include "archive/date_sort_key.h"
#include "archive/head_fields.h"
#include "archive/index/file_records.h"
#include "archive/listing_order.h"
#include "archive/local_name.h"
#include "archive/page_text_file.h"
#include "archive/page_text_search.h"
#include "archive/posix_entries.h"
#include "pelmora/render.h"

namespace pelmora {

namespace {

constexpr int kApplicationId = 0x504C4958;  // "PLIX", in the database header
// 3: the files' records in blocks (before: a row a file, read one by one).
constexpr int kSchemaVersion = 3;
// Threads that check and read the files. A new index opens every file:
// beyond four openers they wait for each other on the process's table of
// open files. An update mostly checks times, one statx a file by name,
// which goes on scaling with the processors; each thread looks names up
// from a descriptor of the folder of its own, so that they do not all count
// references on one open file.
constexpr int kBuildReaders = 4;
constexpr int kCheckReaders = 16;
constexpr int kSortThreads = 8;

const char kSchema[] =
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
    // The records of the folder's regular files (links to one included) by
    // the names the file system spells (file_records.h), in blocks of
    // consecutive names in byte order: each with its first and last name,
    // and no two overlapping.
    "CREATE TABLE blocks(seq INTEGER PRIMARY KEY, first BLOB NOT NULL, last BLOB NOT NULL, records BLOB NOT NULL);"
    // The page's text of a report by its name, in reading order with a line
    // break after each line, once a search with words of the page needed it.
    "CREATE TABLE page_text(name BLOB PRIMARY KEY, reading TEXT NOT NULL) WITHOUT ROWID;";

constexpr unsigned kStatxMask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;

int64_t Ns(const statx_timestamp& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

int64_t NowNs() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

FileAttrs AttrsOf(const struct statx& st) {
  return {static_cast<int64_t>(st.stx_ino), static_cast<int64_t>(st.stx_size), Ns(st.stx_mtime), Ns(st.stx_ctime)};
}

// The attributes of name in the open folder, links followed; 0, or the errno value.
int StatAt(int folder, const char* name, FileAttrs& attrs, bool& regular) {
  struct statx st {};
  if (::statx(folder, name, AT_STATX_SYNC_AS_STAT, kStatxMask, &st) != 0) return errno;
  attrs = AttrsOf(st);
  regular = S_ISREG(st.stx_mode);
  return 0;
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
  Statement check = db.Prepare("SELECT seq, first, last, records, name, reading FROM blocks, page_text LIMIT 0", error);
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
  const std::string setup = std::string("PRAGMA page_size=65536; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") + kCommonPragmas + kSchema +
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

// A block of the index: its row without its records.
struct Block {
  int64_t seq = 0;
  std::string first, last;
};

// One thread's share of an update: a block's records (or none) and, when
// the folder was listed, the names of the listing that go with it.
struct Unit {
  int32_t block = -1;  // in Update::blocks_; -1: files new to the index only
  size_t listBegin = 0, listEnd = 0;
};

// What a unit found: the block or blocks its files now make, when anything
// changed, and its part of the answer.
struct UnitResult {
  enum End : uint8_t { kDone, kVanished, kDamaged, kStopped, kFailed };
  End end = kDone;
  DbError error;  // kFailed: the block could not be read
  bool changed = false;
  std::vector<std::string> blocks, firsts, lasts;
  std::vector<std::pair<std::string, ResultRow>> rows;
  // Matched reports whose page text is in the index: matched by the caller.
  std::vector<std::pair<std::string, ResultRow>> textFromIndex;
  std::vector<std::string> skipped;
  int searched = 0;
  size_t read = 0;
  // Page texts of the index that are void now, and those read to be kept.
  std::vector<std::string> textDrops;
  std::vector<std::pair<std::string, std::string>> textSaves;
};

// What the check of a block's files found while the folder was being
// listed: for each record in order, whether it stands, and the files read
// anew.
struct Checked {
  enum Verdict : uint8_t { kSame, kRead, kMissing };
  enum End : uint8_t { kDone, kDamaged, kStopped, kFailed };
  End end = kDone;
  DbError error;
  std::vector<uint8_t> verdicts;
  struct Read {
    FileAttrs attrs;
    bool trusted;
    uint8_t outcome;
    std::string fields[kKeptFields];
  };
  std::vector<Read> reads;
};

// A report's fields where the head record keeps them, for the matcher and
// the row.
void HeadOf(const FileRecord& record, uint8_t* head) {
  std::memset(head, 0, kHeadBytes);
  const uint32_t offsets[kKeptFields] = {kPatientNameOffset, kPatientIdOffset, kExamDateOffset};
  for (int f = 0; f < kKeptFields; ++f) std::memcpy(head + offsets[f], record.fields[f].data(), record.fields[f].size());
}

// A listed name: its first eight bytes as a number ahead of the bytes, so
// that most comparisons of the sort are one.
struct Listed {
  uint64_t key;
  uint32_t offset;
  uint16_t length;
};

// Sorts items by less on up to threads threads: parts sorted side by side,
// then merged pairwise. A million names take a tenth of a second on one.
template <typename T, typename Less>
void ParallelSort(std::vector<T>& items, int threads, Less less) {
  size_t parts = 1;
  while (parts * 2 <= static_cast<size_t>(std::max(threads, 1)) && items.size() / (parts * 2) >= 8192) parts *= 2;
  if (parts == 1) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  const auto at = [&](size_t part) { return items.begin() + static_cast<std::ptrdiff_t>(items.size() * part / parts); };
  const auto inParallel = [&](size_t width, const auto& job) {
    std::vector<std::thread> pool;
    for (size_t part = 0; part < parts; part += width) pool.emplace_back(job, part);
    for (std::thread& t : pool) t.join();
  };
  inParallel(1, [&](size_t part) { std::sort(at(part), at(part + 1), less); });
  for (size_t width = 2; width <= parts; width *= 2)
    inParallel(width, [&](size_t part) { std::inplace_merge(at(part), at(part + width / 2), at(part + width), less); });
}

uint64_t KeyOf(std::string_view name) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) key = key << 8 | (i < name.size() ? static_cast<uint8_t>(name[i]) : 0u);
  return key;
}

class Update {
 public:
  // fresh: a new, empty index, written in one go.
  Update(Database& db, const QByteArray& path, int folder, const QString& rootSlash, const SearchPatterns& patterns, int64_t racyWindow,
         bool fresh, const std::atomic<bool>* stop, TextLines textLines, size_t blockFiles, IndexedSearch& result)
      : db_(db), path_(path), folder_(folder), rootSlash_(rootSlash), patterns_(patterns), racyWindow_(racyWindow), fresh_(fresh),
        blockFiles_(std::max<size_t>(blockFiles, 1)),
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
  // The blocks' rows without their records, in the order of their names.
  bool LoadBlocks(DbError& error);
  int ListFolder();  // 0 or the errno value
  // The units: first one per block, then, once the folder is listed, the
  // listed names shared out and units for the new files.
  void PlanBlocks();
  void PlanListing();
  // Checks the files of block b while the folder is listed.
  void Check(size_t b, int folder, std::string_view records, Checked& out) const;
  // Works unit u, with its block's records (and what the check found, when
  // it ran), on the thread's own descriptor of the folder.
  void Work(size_t u, int folder, std::string_view records, const Checked* checked, UnitResult& out) const;
  // Runs job(u, folder, records, error) for every unit below count on threads of
  // their own, each with a descriptor of the folder and a connection to the
  // index of its own (the records are those of the unit's block, if any;
  // nullptr with the error when they could not be read).
  template <typename Job>
  std::vector<std::thread> StartPool(size_t count, int threads, std::atomic<size_t>& next, Job job);
  // Reads the records of block b into records through the thread's own
  // connection (opened at its first block) and blob handle.
  bool ReadRecords(Database& reader, sqlite3_blob*& blob, size_t b, std::string& records, DbError& error) const;
  // Reads the file anew into record (its fields point into head): found
  // unreadable when it cannot be opened or read or is no regular file.
  void ReadFile(int folder, const char* name, FileRecord& record, uint8_t* head) const;
  // The page text of a report, read from the file.
  struct TextSlot {
    uint8_t textState = kTextUnknown;
    std::u32string reading;
  };
  void ReadText(int folder, const char* name, TextSlot& slot) const;
  // Writes what a unit found into the index.
  bool Save(const Unit& unit, const UnitResult& found, DbError& error);
  // The page text the index holds for a report; false on a failure.
  bool LoadText(const std::string& name, std::u32string& reading, DbError& error);
  bool SaveTexts(const std::vector<std::string>& drops, const std::vector<std::pair<std::string, std::string>>& saves,
                 DbError& error);
  bool SaveState(DbError& error);
  bool Recent(const FileAttrs& attrs) const {
    return attrs.mtime >= started_ - racyWindow_ || attrs.ctime >= started_ - racyWindow_;
  }
  bool Stopping() const { return cancel_.load(std::memory_order_relaxed) || (stop_ && stop_->load(std::memory_order_relaxed)); }

  Database& db_;
  const QByteArray path_;
  const int folder_;
  const QString rootSlash_;
  const SearchPatterns& patterns_;
  const int64_t racyWindow_;
  const bool fresh_;
  const size_t blockFiles_;
  const std::atomic<bool>* stop_;
  const TextLines textLines_;
  const bool needText_;  // a text criterion: matched reports need their page text
  bool stopped_ = false;
  IndexedSearch& result_;
  int64_t started_ = NowNs();
  FileAttrs folderNow_, folderStored_;
  bool relist_ = false;
  std::string listedNames_;
  std::vector<Listed> listed_;  // in byte order
  std::vector<Block> blocks_;   // in the order of their names
  int64_t nextSeq_ = 1;
  std::vector<Unit> units_;
  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable unitDone_;
  std::vector<size_t> done_;  // units worked, for the caller to take
  Statement change_, insert_, remove_, textOf_, textSave_, textDrop_;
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

std::string BlobText(sqlite3_stmt* s, int column) {
  const void* bytes = sqlite3_column_blob(s, column);
  return bytes ? std::string(static_cast<const char*>(bytes), size_t(sqlite3_column_bytes(s, column))) : std::string();
}

bool Update::LoadBlocks(DbError& error) {
  Statement s = db_.Prepare("SELECT seq, first, last FROM blocks", error);
  if (!s) return false;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    Block b;
    b.seq = sqlite3_column_int64(s.get(), 0);
    b.first = BlobText(s.get(), 1);
    b.last = BlobText(s.get(), 2);
    nextSeq_ = std::max(nextSeq_, b.seq + 1);
    blocks_.push_back(std::move(b));
  }
  if (rc != SQLITE_DONE) {
    error = db_.Error("blocks");
    return false;
  }
  std::sort(blocks_.begin(), blocks_.end(), [](const Block& a, const Block& b) { return a.first < b.first; });
  // Blocks of names in order that do not overlap, or the index is damaged.
  for (size_t b = 0; b < blocks_.size(); ++b) {
    if (blocks_[b].first.empty() || blocks_[b].last < blocks_[b].first ||
        (b + 1 < blocks_.size() && !(blocks_[b].last < blocks_[b + 1].first))) {
      error = {SQLITE_CORRUPT, "blocks: names out of order"};
      return false;
    }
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
  while (const dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    if (EntryKindAt(folder_, d->d_name, d->d_type) != 0) continue;  // regular files and links to them only
    const size_t length = std::min<size_t>(std::strlen(d->d_name), 0xFFFF);
    listed_.push_back({KeyOf({d->d_name, length}), static_cast<uint32_t>(listedNames_.size()),
                       static_cast<uint16_t>(length)});
    listedNames_.append(d->d_name, length);
    listedNames_.push_back('\0');
  }
  ::closedir(dir);
  ParallelSort(listed_, kSortThreads, [this](const Listed& a, const Listed& b) {
    if (a.key != b.key) return a.key < b.key;
    return std::string_view(listedNames_.data() + a.offset, a.length) <
           std::string_view(listedNames_.data() + b.offset, b.length);
  });
  return 0;
}

void Update::PlanBlocks() {
  for (size_t b = 0; b < blocks_.size(); ++b) units_.push_back({static_cast<int32_t>(b), 0, 0});
}

void Update::PlanListing() {
  const auto name = [this](size_t i) {
    return std::string_view(listedNames_.data() + listed_[i].offset, listed_[i].length);
  };
  const auto firstAtLeast = [&](size_t from, std::string_view bound, bool after) {
    size_t lo = from, hi = listed_.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (after ? name(mid) <= bound : name(mid) < bound)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  // New files in pieces of a block's size.
  const auto addNew = [this](size_t from, size_t to) {
    for (; from < to; from += blockFiles_) units_.push_back({-1, from, std::min(from + blockFiles_, to)});
  };
  size_t l = 0;
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const size_t inside = firstAtLeast(l, blocks_[b].first, false);
    const size_t end = firstAtLeast(inside, blocks_[b].last, true);
    // New names before the block go into it unless they would fill blocks of their own.
    size_t begin = l;
    if (inside - l >= blockFiles_) {
      addNew(l, inside);
      begin = inside;
    }
    units_[b].listBegin = begin;
    units_[b].listEnd = end;
    l = end;
  }
  if (blocks_.empty() || listed_.size() - l >= blockFiles_)
    addNew(l, listed_.size());
  else
    units_[blocks_.size() - 1].listEnd = listed_.size();
}

void Update::ReadFile(int folder, const char* name, FileRecord& record, uint8_t* head) const {
  record.attrs = {};
  record.outcome = kUnreadable;
  record.textState = kTextUnknown;
  record.trusted = false;
  // Without blocking: should the file have become a pipe since the listing,
  // opening it returns at once. Its attributes are taken before it is read:
  // a change made after them moves them, and the next search reads it again.
  const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, kStatxMask, &st) != 0 || !S_ISREG(st.stx_mode)) {
    ::close(fd);
    return;
  }
  record.attrs = AttrsOf(st);
  int64_t count = 0;
  while (count < kHeadBytes) {
    const ssize_t n = ::read(fd, head + count, size_t(kHeadBytes - count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      count = -1;
      break;
    }
    if (n == 0) break;
    count += n;
  }
  ::close(fd);
  if (count < 0) return;
  if (!PassesFileCheck(head, count)) {
    record.outcome = kNotReport;
  } else {
    record.outcome = kReport;
    CleanHeadTexts(head);
    const uint32_t offsets[kKeptFields] = {kPatientNameOffset, kPatientIdOffset, kExamDateOffset};
    const uint32_t sizes[kKeptFields] = {kPatientNameSize, kPatientIdSize, kExamDateSize};
    for (int f = 0; f < kKeptFields; ++f) {
      const char* text = reinterpret_cast<const char*>(head + offsets[f]);
      record.fields[f] = std::string_view(text, ::strnlen(text, sizes[f]));
    }
  }
  record.trusted = !Recent(record.attrs);
}

void Update::ReadText(int folder, const char* name, TextSlot& slot) const {
  thread_local PageText page;
  slot.reading.clear();
  const FileTextOutcome outcome = ReadFilePageText(page, [folder, name](uint64_t offset, uint8_t* into, size_t size) {
    return ReadPartAt(folder, name, offset, into, size);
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

bool Update::ReadRecords(Database& reader, sqlite3_blob*& blob, size_t b, std::string& records,
                         DbError& error) const {
  if (!reader.db()) {
    // Read only, in a transaction of its own that starts now: this update
    // holds the write lock, so it sees what the update's own connection saw.
    if (sqlite3_open_v2(path_.constData(), reader.out(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        !SetUp(reader, "PRAGMA cell_size_check=ON; PRAGMA mmap_size=1073741824;", error)) {
      if (error.what.empty()) error = reader.Error("open");
      return false;
    }
  }
  const int64_t seq = blocks_[b].seq;
  const int rc = blob ? sqlite3_blob_reopen(blob, seq) : sqlite3_blob_open(reader.db(), "main", "blocks", "records", seq, 0, &blob);
  if (rc == SQLITE_OK) {
    records.resize(size_t(sqlite3_blob_bytes(blob)));
    if (sqlite3_blob_read(blob, records.data(), int(records.size()), 0) == SQLITE_OK) return true;
  }
  error = reader.Error("blocks");
  // A row that its listing named and that is not there.
  if (rc == SQLITE_ERROR) error.code = SQLITE_CORRUPT;
  return false;
}

void Update::Check(size_t b, int folder, std::string_view records, Checked& out) const {
  RecordReader reader(records);
  FileRecord known;
  bool haveKnown = reader.Next(known);
  if (!haveKnown || known.name != blocks_[b].first) {
    out.end = Checked::kDamaged;
    return;
  }
  std::string name, lastKnown;
  uint8_t head[kHeadBytes];
  for (size_t count = 0; haveKnown; ++count) {
    if ((count & 255) == 0 && Stopping()) {
      out.end = Checked::kStopped;
      return;
    }
    name.assign(known.name);
    FileAttrs now;
    bool regular = false;
    if (StatAt(folder, name.c_str(), now, regular) != 0 || !regular) {
      out.verdicts.push_back(Checked::kMissing);
    } else if (known.trusted && known.outcome != kUnreadable && known.attrs == now) {
      out.verdicts.push_back(Checked::kSame);
    } else {
      FileRecord record;
      ReadFile(folder, name.c_str(), record, head);
      out.verdicts.push_back(Checked::kRead);
      Checked::Read read{record.attrs, record.trusted, record.outcome, {}};
      for (int f = 0; f < kKeptFields; ++f) read.fields[f].assign(record.fields[f]);
      out.reads.push_back(std::move(read));
    }
    lastKnown.assign(known.name);
    haveKnown = reader.Next(known);
  }
  if (reader.Failed() || lastKnown != blocks_[b].last) out.end = Checked::kDamaged;
}

void Update::Work(size_t u, int folder, std::string_view records, const Checked* checked, UnitResult& out) const {
  const Unit& unit = units_[u];
  const Block* block = unit.block >= 0 ? &blocks_[size_t(unit.block)] : nullptr;
  RecordReader reader(records);
  FileRecord known;
  bool haveKnown = reader.Next(known);
  if (block && (!haveKnown || known.name != block->first)) {
    out.end = UnitResult::kDamaged;
    return;
  }
  std::string lastKnown;
  size_t l = unit.listBegin;
  // The records as they are now, in blocks of at most twice a block's size.
  std::string encoded, previousName;
  FileRecord previous;
  size_t inBlock = 0;
  const auto append = [&](const FileRecord& record) {
    if (inBlock == 2 * blockFiles_) {
      out.blocks.push_back(std::move(encoded));
      out.lasts.push_back(previousName);
      encoded.clear();
      inBlock = 0;
    }
    if (inBlock == 0) out.firsts.emplace_back(record.name);
    AppendRecord(encoded, inBlock == 0 ? nullptr : &previous, record);
    ++inBlock;
    previousName.assign(record.name);
    previous = record;
    previous.name = previousName;
  };
  // Records are encoded from the first change on: until then they are the
  // block's first ones as they are, written out again only when needed.
  size_t unchanged = 0;
  const auto changed = [&] {
    if (out.changed) return;
    out.changed = true;
    RecordReader again(records);
    FileRecord same;
    for (size_t i = 0; i < unchanged && again.Next(same); ++i) append(same);
  };
  uint8_t head[kHeadBytes];
  std::string name;
  size_t knownIndex = 0, readIndex = 0;  // into what the check found
  for (size_t count = 0;; ++count) {
    if ((count & 255) == 0 && Stopping()) {
      out.end = UnitResult::kStopped;
      return;
    }
    const bool moreListed = l < unit.listEnd;
    if (!haveKnown && !moreListed) break;
    int order = 0;  // below 0: a known file not listed; above: a listed file not known
    if (relist_) {
      const std::string_view listedName =
          moreListed ? std::string_view(listedNames_.data() + listed_[l].offset, listed_[l].length) : std::string_view();
      order = !haveKnown ? 1 : !moreListed ? -1 : known.name.compare(listedName);
      name.assign(order > 0 ? listedName : known.name);
    } else {
      name.assign(known.name);
    }
    FileRecord record;
    bool wasRead = false;
    uint8_t oldText = kTextUnknown;
    if (order < 0) {
      // Gone: its record goes, and with it any text kept.
      changed();
      if (known.textState == kTextStored) out.textDrops.push_back(name);
    } else if (order > 0) {
      ReadFile(folder, name.c_str(), record, head);
      wasRead = true;
    } else if (checked) {
      // Known and listed, checked while the folder was listed; one missing
      // then and listed now is read as a new file.
      const uint8_t verdict =
          knownIndex < checked->verdicts.size() ? checked->verdicts[knownIndex] : uint8_t{Checked::kMissing};
      if (verdict == Checked::kSame) {
        record = known;
      } else if (verdict == Checked::kRead && readIndex < checked->reads.size()) {
        const Checked::Read& read = checked->reads[readIndex++];
        record.attrs = read.attrs;
        record.trusted = read.trusted;
        record.outcome = read.outcome;
        for (int f = 0; f < kKeptFields; ++f) record.fields[f] = read.fields[f];
        wasRead = true;
      } else {
        ReadFile(folder, name.c_str(), record, head);
        wasRead = true;
      }
      oldText = known.textState;
    } else {
      FileAttrs now;
      bool regular = false;
      if (StatAt(folder, name.c_str(), now, regular) != 0 || !regular) {
        // Known, not there, though the folder's times said nothing changed:
        // the folder is listed after all. Listed just now and gone since:
        // found unreadable, as the walk would find it.
        if (!relist_) {
          out.end = UnitResult::kVanished;
          return;
        }
        record = FileRecord{};
        wasRead = true;
      } else if (known.trusted && known.outcome != kUnreadable && known.attrs == now) {
        record = known;
      } else {
        ReadFile(folder, name.c_str(), record, head);
        wasRead = true;
      }
      oldText = known.textState;
    }
    if (order <= 0) {
      lastKnown.assign(known.name);
      haveKnown = reader.Next(known);
      ++knownIndex;
    }
    if (order >= 0 && relist_) ++l;
    if (order < 0) continue;
    record.name = name;
    if (wasRead) ++out.read;

    bool matched = false;
    if (record.outcome == kReport) {
      uint8_t fields[kHeadBytes];
      HeadOf(record, fields);
      matched = MatchHeadFields(fields, patterns_);
    }
    // A text kept for a file read again is void, unless read again now.
    TextSlot text;
    bool textRead = false;
    if (needText_ && matched && (wasRead || record.textState == kTextUnknown || record.textState == kTextUnreadable)) {
      ReadText(folder, name.c_str(), text);
      textRead = true;
      record.textState = text.textState;
    }
    if (oldText == kTextStored && (wasRead || textRead) && record.textState != kTextStored) out.textDrops.push_back(name);
    if (textRead && text.textState == kTextStored)
      out.textSaves.emplace_back(name, QString::fromUcs4(text.reading.data(), qsizetype(text.reading.size())).toUtf8().toStdString());
    if (wasRead || textRead) changed();
    if (out.changed)
      append(record);
    else
      ++unchanged;

    if (record.outcome == kUnreadable) out.skipped.push_back(name);
    if (record.outcome != kReport) continue;
    std::vector<TextLineMatch> lines;
    if (needText_ && matched) {
      // As the walk: a report whose text cannot be read is skipped as
      // unreadable; one without text to search does not match.
      if (record.textState == kTextUnreadable) {
        out.skipped.push_back(name);
        continue;
      }
      ++out.searched;
      if (record.textState != kTextStored) continue;
      uint8_t fields[kHeadBytes];
      HeadOf(record, fields);
      if (!textRead) {
        out.textFromIndex.emplace_back(name, MakeRow(name, fields, rootSlash_));
        continue;
      }
      const PageText page = PageTextOfReading(text.reading);
      if (!MatchPageText(page, patterns_.text, textLines_, &lines)) continue;
      ResultRow row = MakeRow(name, fields, rootSlash_);
      row.textLine = lines.front().text;
      if (textLines_ == TextLines::kAll) row.textLines = std::move(lines);
      out.rows.emplace_back(name, std::move(row));
      continue;
    }
    ++out.searched;
    if (!matched) continue;
    uint8_t fields[kHeadBytes];
    HeadOf(record, fields);
    out.rows.emplace_back(name, MakeRow(name, fields, rootSlash_));
  }
  if (reader.Failed() || (block && lastKnown != block->last)) {
    out.end = UnitResult::kDamaged;
    return;
  }
  if (!out.changed) {
    out.firsts.clear();
    return;
  }
  if (inBlock > 0) {
    out.blocks.push_back(std::move(encoded));
    out.lasts.push_back(previousName);
  }
}

bool Update::Save(const Unit& unit, const UnitResult& found, DbError& error) {
  if (!found.changed) return true;
  const auto step = [&](sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) return true;
    error = db_.Error("blocks");
    return false;
  };
  const auto bind = [](sqlite3_stmt* s, const UnitResult& r, size_t i, int64_t seq) {
    sqlite3_bind_blob(s, 1, r.firsts[i].data(), int(r.firsts[i].size()), SQLITE_STATIC);
    sqlite3_bind_blob(s, 2, r.lasts[i].data(), int(r.lasts[i].size()), SQLITE_STATIC);
    sqlite3_bind_blob(s, 3, r.blocks[i].data(), int(r.blocks[i].size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 4, seq);
  };
  size_t i = 0;
  if (unit.block >= 0) {
    const int64_t seq = blocks_[size_t(unit.block)].seq;
    if (found.blocks.empty()) {
      sqlite3_bind_int64(remove_.get(), 1, seq);
      return step(remove_.get());
    }
    bind(change_.get(), found, 0, seq);
    if (!step(change_.get())) return false;
    i = 1;
  }
  for (; i < found.blocks.size(); ++i) {
    bind(insert_.get(), found, i, nextSeq_++);
    if (!step(insert_.get())) return false;
  }
  return true;
}

bool Update::LoadText(const std::string& name, std::u32string& reading, DbError& error) {
  sqlite3_stmt* s = textOf_.get();
  sqlite3_bind_blob(s, 1, name.data(), int(name.size()), SQLITE_STATIC);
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
  if (rc == SQLITE_DONE) reading.clear();  // a text said kept and not there: nothing to match
  return true;
}

bool Update::SaveTexts(const std::vector<std::string>& drops,
                       const std::vector<std::pair<std::string, std::string>>& saves, DbError& error) {
  const auto step = [&](sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) return true;
    error = db_.Error("page_text");
    return false;
  };
  for (const std::string& name : drops) {
    sqlite3_bind_blob(textDrop_.get(), 1, name.data(), int(name.size()), SQLITE_STATIC);
    if (!step(textDrop_.get())) return false;
  }
  for (const auto& [name, text] : saves) {
    sqlite3_bind_blob(textSave_.get(), 1, name.data(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_text(textSave_.get(), 2, text.data(), int(text.size()), SQLITE_STATIC);
    if (!step(textSave_.get())) return false;
  }
  return true;
}

bool Update::SaveState(DbError& error) {
  FileAttrs state = folderNow_;
  if (Recent(state)) state.ctime = -1;  // never equal: listed again by the next search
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

template <typename Job>
std::vector<std::thread> Update::StartPool(size_t count, int threads, std::atomic<size_t>& next, Job job) {
  const auto work = [this, count, &next, job] {
    const int own = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int folder = own >= 0 ? own : folder_;
    Database reader;
    sqlite3_blob* blob = nullptr;
    std::string records;
    DbError error;
    for (size_t u; (u = next.fetch_add(1)) < count;) {
      records.clear();
      const int32_t b = units_[u].block;
      const bool read = b < 0 || ReadRecords(reader, blob, size_t(b), records, error);
      job(u, folder, read ? &records : nullptr, error);
    }
    if (blob) sqlite3_blob_close(blob);
    if (own >= 0) ::close(own);
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < std::min<int>(threads, static_cast<int>(count)); ++t) pool.emplace_back(work);
  return pool;
}

bool Update::Run(bool relist, bool& again, DbError& error) {
  again = false;
  bool regular = false;
  if (StatAt(folder_, ".", folderNow_, regular) != 0) folderNow_ = {};
  if (!db_.Exec(fresh_ ? "BEGIN" : "BEGIN IMMEDIATE", error) || !LoadState(error)) return false;
  relist_ = relist || fresh_ || folderNow_.size < 0 || !(folderNow_ == folderStored_);
  if (!LoadBlocks(error)) return false;
  PlanBlocks();
  const int readers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                                 fresh_ ? kBuildReaders : kCheckReaders);
  // While this thread lists the folder, the files the index knows are
  // checked: the two take about as long.
  std::vector<Checked> checked;
  if (relist_) {
    checked.resize(blocks_.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool =
        StartPool(blocks_.size(), readers, next, [&](size_t b, int folder, const std::string* records, const DbError& e) {
          if (!records) {
            checked[b].end = Checked::kFailed;
            checked[b].error = e;
            return;
          }
          Check(b, folder, *records, checked[b]);
        });
    const int listError = ListFolder();
    for (std::thread& t : pool) t.join();
    for (const Checked& c : checked) {
      if (c.end == Checked::kStopped) {
        stopped_ = true;
        return fresh_ || db_.Exec("ROLLBACK", error);
      }
      if (c.end == Checked::kDamaged || c.end == Checked::kFailed) {
        error = c.end == Checked::kFailed ? c.error : DbError{SQLITE_CORRUPT, "blocks: a block is not one this program wrote"};
        DbError ignored;
        db_.Exec("ROLLBACK", ignored);
        return false;
      }
    }
    // Listable a moment ago: answer as the walk would from the files known.
    if (listError != 0) {
      relist_ = false;
      checked.clear();
    }
  }
  result_.listed = relist_;
  if (relist_) PlanListing();

  change_ = db_.Prepare("UPDATE blocks SET first = ?, last = ?, records = ? WHERE seq = ?", error);
  insert_ = db_.Prepare("INSERT INTO blocks(first, last, records, seq) VALUES(?, ?, ?, ?)", error);
  remove_ = db_.Prepare("DELETE FROM blocks WHERE seq = ?", error);
  textOf_ = db_.Prepare("SELECT reading FROM page_text WHERE name = ?", error);
  textSave_ = db_.Prepare("INSERT OR REPLACE INTO page_text(name, reading) VALUES(?, ?)", error);
  textDrop_ = db_.Prepare("DELETE FROM page_text WHERE name = ?", error);
  if (!change_ || !insert_ || !remove_ || !textOf_ || !textSave_ || !textDrop_) return false;

  // Workers take the units in order; this thread writes what each unit
  // found as it comes.
  std::vector<UnitResult> found(units_.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool = StartPool(units_.size(), readers, next, [&](size_t u, int folder,
                                                                             const std::string* records, const DbError& e) {
    UnitResult& out = found[u];
    if (!records) {
      out.end = UnitResult::kFailed;
      out.error = e;
    } else {
      const int32_t b = units_[u].block;
      Work(u, folder, *records, b >= 0 && !checked.empty() ? &checked[size_t(b)] : nullptr, out);
    }
    std::lock_guard lock(mutex_);
    done_.push_back(u);
    unitDone_.notify_one();
  });
  const auto finish = [&] {
    cancel_ = true;
    for (std::thread& t : pool) t.join();
    pool.clear();
  };
  bool failed = false;
  std::vector<std::pair<std::string, ResultRow>> rows, fromIndex;
  std::vector<std::string> skipped, textDrops;
  std::vector<std::pair<std::string, std::string>> textSaves;
  UnitResult::End end = UnitResult::kDone;
  for (size_t taken = 0; taken < units_.size() && !failed && end == UnitResult::kDone; ++taken) {
    size_t u;
    {
      std::unique_lock lock(mutex_);
      unitDone_.wait(lock, [&] { return !done_.empty(); });
      u = done_.back();
      done_.pop_back();
    }
    UnitResult& r = found[u];
    end = r.end;
    if (end == UnitResult::kFailed) {
      error = r.error;
      failed = true;
    }
    if (end != UnitResult::kDone) break;
    if (!Save(units_[u], r, error)) {
      failed = true;
      break;
    }
    result_.filesSearched += r.searched;
    result_.filesRead += r.read;
    for (auto& row : r.rows) rows.push_back(std::move(row));
    for (auto& row : r.textFromIndex) fromIndex.push_back(std::move(row));
    for (auto& name : r.skipped) skipped.push_back(std::move(name));
    for (auto& name : r.textDrops) textDrops.push_back(std::move(name));
    for (auto& text : r.textSaves) textSaves.push_back(std::move(text));
    r = UnitResult{};
  }
  finish();
  if (end == UnitResult::kStopped || (!failed && stop_ && stop_->load())) {
    // A new index is dropped whole; a transaction of an old one is undone.
    stopped_ = true;
    return fresh_ || db_.Exec("ROLLBACK", error);
  }
  if (failed || end == UnitResult::kDamaged) {
    if (!failed) error = {SQLITE_CORRUPT, "blocks: a block is not one this program wrote"};
    DbError ignored;
    db_.Exec("ROLLBACK", ignored);
    return false;
  }
  if (end == UnitResult::kVanished) {
    // The folder changed without its times showing it: listed after all.
    again = true;
    return db_.Exec("ROLLBACK", error);
  }
  // Reports whose kept text is to be matched.
  for (auto& [name, row] : fromIndex) {
    std::u32string reading;
    if (!LoadText(name, reading, error)) return false;
    std::vector<TextLineMatch> lines;
    if (!MatchPageText(PageTextOfReading(reading), patterns_.text, textLines_, &lines)) continue;
    row.textLine = lines.front().text;
    if (textLines_ == TextLines::kAll) row.textLines = std::move(lines);
    rows.emplace_back(std::move(name), std::move(row));
  }
  if (!SaveTexts(textDrops, textSaves, error)) return false;
  if (relist_ && !SaveState(error)) return false;
  if (!db_.Exec("COMMIT", error)) return false;

  // The walk's order: by ListingLess, not by bytes.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return ListingLess(a.first, b.first); });
  std::sort(skipped.begin(), skipped.end(), [](std::string_view a, std::string_view b) { return ListingLess(a, b); });
  result_.rows.reserve(rows.size());
  for (auto& [name, row] : rows) result_.rows.push_back(std::move(row));
  for (const std::string& name : skipped) result_.skippedFiles << DecodeLocalName(name);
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
                       TextLines textLines, size_t blockFiles) {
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
              Update update(db, fresh ? temporary : index, folderFd.fd, rootSlash, patterns, racyWindowNs, fresh, stop, textLines, blockFiles,
                            found);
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
