#include "exchange/pacs/send_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace pelmora::exchange {
namespace {

namespace fs = std::filesystem;

class SendJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pelmora-journal-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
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
