// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/send_journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace pelmora::exchange {
namespace {

namespace fs = std::filesystem;

class SendJournalTest : public ::testing::Test {
 protected:
  testing::TempFolder temp_{"pelmora-journal"};
  const fs::path& folder_ = temp_.path();
};

TEST_F(SendJournalTest, KeepsEntriesAcrossOpeningsInAPrivateFile) {
  const std::string path = (folder_ / "new" / "journal.sqlite").string();
  JournalEntry e;
  e.destination = "PACS@127.0.0.1:104";
  e.kind = "image";
  e.path = "/archive/00000001.kxr";
  e.size = 5000;
  e.mtimeNs = 123456789012345678;
  e.sha256 = "ab";
  e.identity.sopInstanceUid = "2.25.1";
  e.identity.patientName = "M\xC3\x9CLLER^ANNA";
  e.state = JournalState::kFailed;
  e.statusCode = 0xA900;
  e.lastError = "refused";
  e.attempts = 2;
  {
    SendJournal journal;
    ASSERT_TRUE(journal.Open(path).ok());
    ASSERT_TRUE(journal.Put(e).ok());
    e.state = JournalState::kVerified;  // replaces the row of the same key
    e.statusCode = -1;
    ASSERT_TRUE(journal.Put(e).ok());
  }
  SendJournal journal;
  ASSERT_TRUE(journal.Open(path).ok());
  std::optional<JournalEntry> found;
  ASSERT_TRUE(journal.Find(e.destination, e.kind, e.path, found).ok());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->state, JournalState::kVerified);
  EXPECT_EQ(found->statusCode, -1);
  EXPECT_EQ(found->mtimeNs, e.mtimeNs);
  EXPECT_EQ(found->identity, e.identity);
  EXPECT_EQ(found->attempts, 2);
  std::optional<JournalEntry> other;
  EXPECT_TRUE(journal.Find("OTHER@127.0.0.1:104", e.kind, e.path, other).ok());
  EXPECT_FALSE(other);
  EXPECT_EQ(journal.All().size(), 1u);
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SendJournalTest, RefusesWhatItMustNotWrite) {
  const std::string target = (folder_ / "target").string();
  std::ofstream(target) << "x";
  const std::string link = (folder_ / "link.sqlite").string();
  fs::create_symlink(target, link);
  const std::string notJournal = (folder_ / "text.sqlite").string();
  std::ofstream(notJournal) << "this is not a database, only a text file of some length...";
  struct Case {
    std::string path, reason;
  };
  for (const Case& c : {Case{link, "symbolic link"}, Case{"/dev/null", "not a regular file"},
                        Case{target + "/journal.sqlite", "Not a directory"},
                        Case{notJournal, "not a database"}}) {
    SCOPED_TRACE(c.path);
    SendJournal journal;
    const Status s = journal.Open(c.path);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.reason().find(c.reason), std::string::npos) << s.reason();
    EXPECT_NE(s.reason().find(c.path), std::string::npos) << s.reason();
  }
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x");
}

// A journal with damaged pages is refused when opened, with the reason and
// how to go on; a read that fails later is an error, never "no row" (which
// would send the report again).
TEST_F(SendJournalTest, DamageIsRefusedAndReadErrorsAreNotAbsentRows) {
  const std::string path = (folder_ / "journal.sqlite").string();
  JournalEntry e;
  e.destination = "PACS@127.0.0.1:104";
  e.kind = "image";
  e.identity.patientName = std::string(200, 'n');
  {
    SendJournal journal;
    ASSERT_TRUE(journal.Open(path).ok());
    std::vector<JournalEntry> rows(400, e);
    std::vector<const JournalEntry*> all;
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].path = "/archive/" + std::to_string(100000 + i) + ".kxr";
      all.push_back(&rows[i]);
    }
    ASSERT_TRUE(journal.PutAll(all).ok());
  }
  {
    // Half-way through the file, where the rows' pages are.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(fs::file_size(path) / 2 / 4096 * 4096));
    const std::string garbage(4096, '\xA5');
    file.write(garbage.data(), std::streamsize(garbage.size()));
  }
  SendJournal damaged;
  const Status refused = damaged.Open(path);
  EXPECT_EQ(refused.kind(), StatusKind::kInvalidData);
  EXPECT_NE(refused.reason().find("journal " + path + ": is damaged ("), std::string::npos) << refused.reason();
  EXPECT_NE(refused.reason().find("name another (--journal FILE)"), std::string::npos) << refused.reason();

  // A journal whose table went away under it.
  const std::string other = (folder_ / "other.sqlite").string();
  SendJournal journal;
  ASSERT_TRUE(journal.Open(other).ok());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE reports", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::optional<JournalEntry> found;
  const Status read = journal.Find(e.destination, e.kind, "/archive/100001.kxr", found);
  EXPECT_FALSE(read.ok());
  EXPECT_NE(read.reason().find("cannot be read"), std::string::npos) << read.reason();
  bool known = true;
  EXPECT_FALSE(journal.Knows(e.destination, known).ok());
}

// A journal of a later schema is refused, not written over.
TEST_F(SendJournalTest, RefusesAJournalOfALaterSchema) {
  const std::string path = (folder_ / "later.sqlite").string();
  {
    SendJournal journal;
    ASSERT_TRUE(journal.Open(path).ok());
  }
  {
    // The database header keeps user_version at offset 60, big-endian.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(60);
    file.write("\0\0\0\x63", 4);  // 99
  }
  SendJournal journal;
  const Status s = journal.Open(path);
  EXPECT_EQ(s.kind(), StatusKind::kInvalidData);
  EXPECT_NE(s.reason().find("schema 99; this one knows 2"), std::string::npos) << s.reason();
}

// The columns of a table, as "name type" lines.
std::vector<std::string> TableColumns(const std::string& path, const std::string& table) {
  sqlite3* db = nullptr;
  std::vector<std::string> columns;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW)
      columns.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))) + " " +
                        reinterpret_cast<const char*>(sqlite3_column_text(s, 2)));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return columns;
}

// A journal written by the first numbered schema (the reports only) is
// carried over: its rows stay as they were, it gains the history, and a
// report changed after it was sent keeps its old object there.
TEST_F(SendJournalTest, ASchemaOneJournalIsCarriedOverWithItsRows) {
  const std::string path = (folder_ / "schema1.sqlite").string();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // As schema 1 made it.
    const char* sql = R"(
CREATE TABLE reports (
  destination TEXT NOT NULL, kind TEXT NOT NULL, path TEXT NOT NULL, size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL, sha256 TEXT NOT NULL, sop_class_uid TEXT NOT NULL, sop_instance_uid TEXT NOT NULL,
  study_instance_uid TEXT NOT NULL, series_instance_uid TEXT NOT NULL, patient_name TEXT NOT NULL,
  patient_id TEXT NOT NULL, study_date TEXT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('converted', 'sent', 'verified', 'failed')),
  status_code INTEGER, last_error TEXT NOT NULL, attempts INTEGER NOT NULL, updated TEXT NOT NULL,
  PRIMARY KEY (destination, kind, path));
CREATE INDEX reports_by_instance ON reports (destination, sop_instance_uid);
INSERT INTO reports VALUES ('PACS@127.0.0.1:104', 'image', '/archive/1.kxr', 5000, 17, 'ab', '1.2.3', '2.25.1',
  '2.25.2', '2.25.3', 'DOE^JANE', 'P1', '20240131', 'verified', NULL, '', 1, '2026-12-18T20:00:00.000Z');
INSERT INTO reports VALUES ('PACS@127.0.0.1:104', 'pdf', '/archive/2.kxr', 6000, 18, 'cd', '1.2.4', '2.25.4',
  '2.25.5', '2.25.6', 'ROE^JOHN', 'P2', '', 'failed', 42752, 'refused', 3, '2026-12-18T20:00:01.000Z');
PRAGMA user_version=1;
)";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  SendJournal journal;
  ASSERT_TRUE(journal.Open(path).ok());
  const std::vector<JournalEntry> rows = journal.All();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].path, "/archive/1.kxr");
  EXPECT_EQ(rows[0].state, JournalState::kVerified);
  EXPECT_EQ(rows[0].mtimeNs, 17);
  EXPECT_EQ(rows[0].identity.sopInstanceUid, "2.25.1");
  EXPECT_EQ(rows[0].identity.patientName, "DOE^JANE");
  EXPECT_EQ(rows[0].identity.studyDate, "20240131");
  EXPECT_EQ(rows[0].statusCode, -1);
  EXPECT_EQ(rows[1].state, JournalState::kFailed);
  EXPECT_EQ(rows[1].statusCode, 42752);
  EXPECT_EQ(rows[1].lastError, "refused");
  EXPECT_EQ(rows[1].attempts, 3);

  JournalEntry changed = rows[0];
  changed.identity.sopInstanceUid = "2.25.7";
  changed.state = JournalState::kConverted;
  ASSERT_TRUE(journal.Put(changed).ok());
  const std::vector<JournalEntry> history = journal.History(changed.destination, changed.kind, changed.path);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].identity.sopInstanceUid, "2.25.1");

  // Both tables have the same columns, in a new journal as in one carried over.
  const std::string fresh = (folder_ / "new.sqlite").string();
  SendJournal other;
  ASSERT_TRUE(other.Open(fresh).ok());
  ASSERT_TRUE(other.Put(changed).ok());
  for (const std::string& file : {path, fresh}) {
    SCOPED_TRACE(file);
    const std::vector<std::string> columns = TableColumns(file, "reports");
    EXPECT_EQ(columns.size(), 18u);
    EXPECT_EQ(TableColumns(file, "history"), columns);
    EXPECT_EQ(TableColumns(file, "reports"), TableColumns(path, "reports"));
    // The reports keep their constraint on the state.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db, "UPDATE reports SET state = 'bogus'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
}

TEST_F(SendJournalTest, OneSendAtATime) {
  const std::string path = (folder_ / "journal.sqlite").string();
  SendJournal first;
  ASSERT_TRUE(first.Open(path).ok());
  SendJournal second;
  const Status s = second.Open(path);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.reason().find("in use"), std::string::npos) << s.reason();
}

}  // namespace
}  // namespace pelmora::exchange
