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
