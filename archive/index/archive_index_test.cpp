// SPDX-License-Identifier: Apache-2.0
#include "archive/index/archive_index.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_walker.h"
#include "support/archive_maker.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveEntry;

// A short window, waited out before each search, so that the searches trust
// what did not change (with the real two seconds every file of a test is
// too young to be trusted, and would simply be read again).
constexpr int64_t kWindowNs = 100'000'000;
void WaitOutWindow() { std::this_thread::sleep_for(std::chrono::milliseconds(130)); }

const std::vector<SearchCriteria> kCriteria = {
    {},
    {"smith", "", "", ""},
    {"", "1?", "", ""},
    {"?", "", "*/2001*", ""},
    {"m\xc3\xb6ller", "", "", ""},
    {"", "", "", "vascular"},
    {"smith", "", "", "lab*ory findings"},
    {"", "", "2001", "f?ndings: sm*"}};

// The name of the generated archive's report number i.
std::string Numbered(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%08d.kxr", i);
  return name;
}

struct Found {
  std::vector<ResultRow> rows;
  int searched = 0;
  QStringList skipped;
  bool operator==(const Found&) const = default;
};

Found Walked(const QString& folder, const SearchCriteria& criteria) {
  ArchiveWalker walker(folder, criteria);
  EXPECT_TRUE(walker.Start().ok());
  Found f;
  while (walker.SearchBatch(1000, [&](const ResultRow& r) { f.rows.push_back(r); })) {
  }
  f.searched = walker.FilesSearched();
  f.skipped = walker.SkippedFiles();
  return f;
}

// Blocks of the usual size (the whole archive in one), and of seven files.
class ArchiveIndexTest : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    archive_ = dir_.path().toStdString() + "/archive";
    index_ = dir_.path() + "/index.sqlite";
    testing::ArchiveOptions options;
    options.count = 300;
    options.fullReports = true;  // with text items: pages to search for words
    testing::MakeArchive(archive_, options);
  }

  std::string At(const std::string& name) const { return archive_ + "/" + name; }
  void Write(const std::string& name, const std::string& patient, const std::string& date = "03/04/2001 01:30 PM") {
    testing::WriteFile(At(name), testing::ReportBytes(ArchiveEntry{name, patient, "12-34", date, {}}, true));
  }
  // Rewrites a file's bytes in place: same file, same folder times.
  void Overwrite(const std::string& name, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(At(name).c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
  }

  // Every criteria set: the index gives what the walk gives. Returns the
  // figures of the first search, the one that brought the index up to date.
  IndexedSearch ExpectSameAsWalk(const std::string& step) {
    WaitOutWindow();
    IndexedSearch first;
    for (const SearchCriteria& c : kCriteria) {
      IndexedSearch indexed;
      EXPECT_TRUE(SearchWithIndex(index_, QString::fromStdString(archive_), c, indexed, kWindowNs, nullptr,
                                  TextLines::kFirst, GetParam())
                      .ok())
          << step;
      EXPECT_EQ(indexed.warnings, QStringList()) << step;
      const Found walked = Walked(QString::fromStdString(archive_), c);
      EXPECT_EQ((Found{indexed.rows, indexed.filesSearched, indexed.skippedFiles}), walked)
          << step << ", name '" << c.name.toStdString() << "' id '" << c.id.toStdString() << "'";
      EXPECT_EQ(indexed.folder, walked.rows.empty() ? indexed.folder : walked.rows[0].folder) << step;
      if (&c == &kCriteria.front()) first = indexed;
    }
    return first;
  }

  QTemporaryDir dir_;
  std::string archive_;
  QString index_;
};

// The index against the walk over a generated archive through adds,
// deletions, renames and changes in place, each answer checked for several
// criteria; and what each update had to read.
TEST_P(ArchiveIndexTest, AnswersAsTheWalkDoesThroughEveryKindOfChange) {
  IndexedSearch s = ExpectSameAsWalk("first search");
  EXPECT_TRUE(s.listed);
  s = ExpectSameAsWalk("nothing changed");
  EXPECT_FALSE(s.listed);
  EXPECT_EQ(s.filesRead, 0u);

  // Adds: reports of other names and cases, files that are no reports, a
  // link to a report, a folder and a pipe (neither is read).
  Write("00000150b.kxr", "Smith, Anna");
  Write("AAA.kxr", "M\x94ller, J\x81rgen");
  Write("zz-no-extension", "Anna Smithson", "11/12/2001 12:00 AM");
  testing::WriteFile(At("notes.txt"), std::vector<uint8_t>(500, 'x'));
  testing::WriteFile(At("short.kxr"), std::vector<uint8_t>(113, 0xFE));
  fs::create_directory(At("sub"));
  Write("sub/inside.kxr", "Smith");
  ASSERT_EQ(::mkfifo(At("pipe.kxr").c_str(), 0600), 0);
  fs::create_symlink(At("00000007.kxr"), At("link.kxr"));
  s = ExpectSameAsWalk("adds");
  EXPECT_TRUE(s.listed);
  EXPECT_EQ(s.filesRead, 6u);  // the new files, the link among them

  // Many adds after the last name and inside one stretch of names: blocks
  // of new files, and a block that grows past twice its size.
  for (int i = 0; i < 20; ++i) Write("zz-" + std::to_string(100 + i) + ".kxr", i % 3 ? "Smith, New" : "Other");
  for (int i = 0; i < 20; ++i) Write("00000050-" + std::to_string(10 + i) + ".kxr", "Smith, Inside");
  s = ExpectSameAsWalk("many adds");
  EXPECT_EQ(s.filesRead, 40u);

  // Deletions, and renames (a report to a new name, one onto another).
  fs::remove(At("00000010.kxr"));
  fs::remove(At("notes.txt"));
  for (int i = 60; i < 80; ++i) fs::remove(At(Numbered(i)));  // whole blocks of seven
  fs::rename(At("00000020.kxr"), At("renamed.kxr"));
  fs::rename(At("00000021.kxr"), At("00000022.kxr"));
  ExpectSameAsWalk("deletions and renames");

  // In place: another patient in the same bytes, a report cut short, a file
  // that becomes a report, a link's target rewritten.
  std::vector<uint8_t> other = testing::ReportBytes(ArchiveEntry{"", "Smith, Changed", "77", "01/01/2001 09:00 AM", {}}, true);
  Overwrite("00000030.kxr", other);
  Overwrite("00000031.kxr", std::vector<uint8_t>(other.begin(), other.begin() + 100));
  Overwrite("short.kxr", other);
  Overwrite("00000007.kxr", testing::ReportBytes(ArchiveEntry{"", "Linked Smith", "7", "", {}}, true));
  s = ExpectSameAsWalk("changes in place");
  EXPECT_FALSE(s.listed);
  EXPECT_EQ(s.filesRead, 5u);  // and the link to the rewritten report

  // A report replaced by a folder of the same name, and one made
  // unreadable (root reads it all the same).
  fs::remove(At("00000040.kxr"));
  fs::create_directory(At("00000040.kxr"));
  ::chmod(At("00000041.kxr").c_str(), 0);
  ExpectSameAsWalk("a folder in a report's place, an unreadable report");
}

// A cache, never trusted: a damaged index and one of another folder are made
// afresh with a warning; a file that is no index is left alone and the
// folder walked; an index that cannot be written is passed over.
TEST_P(ArchiveIndexTest, ADamagedForeignOrUnusableIndexNeverChangesTheAnswer) {
  const SearchCriteria smith{"smith", "", "", ""};
  const Found walked = Walked(QString::fromStdString(archive_), smith);
  const auto search = [&](const QString& index, const std::string& folder) {
    IndexedSearch s;
    EXPECT_TRUE(
        SearchWithIndex(index, QString::fromStdString(folder), smith, s, kWindowNs, nullptr, TextLines::kFirst, GetParam())
            .ok());
    return s;
  };
  IndexedSearch s = search(index_, archive_);
  ASSERT_EQ(s.warnings, QStringList());

  // Damaged: every page after the first overwritten with noise.
  WaitOutWindow();
  {
    std::fstream f(index_.toStdString(), std::ios::in | std::ios::out | std::ios::binary);
    unsigned char size[2] = {};
    f.seekg(16);
    f.read(reinterpret_cast<char*>(size), 2);
    const int64_t page = size[0] == 0 && size[1] == 1 ? 65536 : size[0] << 8 | size[1];
    const int64_t length = int64_t(QFile(index_).size());
    ASSERT_GT(length, page);
    f.seekp(page);
    const std::string noise(size_t(length - page), '\x5a');
    f.write(noise.data(), std::streamsize(noise.size()));
  }
  s = search(index_, archive_);
  EXPECT_EQ((Found{s.rows, s.filesSearched, s.skippedFiles}), walked);
  ASSERT_EQ(s.warnings.size(), 1) << s.warnings.join("\n").toStdString();
  EXPECT_TRUE(s.warnings[0].contains("damaged")) << s.warnings[0].toStdString();
  EXPECT_TRUE(search(index_, archive_).warnings.isEmpty());

  // Of another folder: made afresh for this one.
  const std::string other = dir_.path().toStdString() + "/other";
  testing::MakeArchive(other, {.count = 20, .seed = 5});
  s = search(index_, other);
  EXPECT_EQ((Found{s.rows, s.filesSearched, s.skippedFiles}), Walked(QString::fromStdString(other), smith));
  ASSERT_EQ(s.warnings.size(), 1);
  EXPECT_TRUE(s.warnings[0].contains("belongs to the folder")) << s.warnings[0].toStdString();

  // Not an index at all: never replaced.
  const QString text = dir_.path() + "/notes.txt";
  testing::WriteFile(text.toStdString(), std::vector<uint8_t>(5000, 'n'));
  s = search(text, archive_);
  EXPECT_EQ((Found{s.rows, s.filesSearched, s.skippedFiles}), walked);
  ASSERT_EQ(s.warnings.size(), 1);
  EXPECT_EQ(QFile(text).size(), 5000);

  // In a folder that does not exist: walked.
  s = search(dir_.path() + "/missing/index.sqlite", archive_);
  EXPECT_EQ((Found{s.rows, s.filesSearched, s.skippedFiles}), walked);
  ASSERT_EQ(s.warnings.size(), 1);
  EXPECT_TRUE(s.warnings[0].contains("cannot be used")) << s.warnings[0].toStdString();

  // A folder that cannot be listed fails as the walk fails.
  IndexedSearch missing;
  const Status status = SearchWithIndex(index_, dir_.path() + "/nothing", smith, missing, kWindowNs);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.kind(), StatusKind::kNotFound);
}

// A search stopped before its end changes nothing: no new index is left
// behind, and an old one still has every file to check, so that the next
// search reads exactly what changed since the last whole one.
TEST_P(ArchiveIndexTest, AStoppedSearchLeavesTheIndexAsItWas) {
  const std::atomic<bool> stop{true};
  const QString folder = QString::fromStdString(archive_);
  IndexedSearch s;
  Status status = SearchWithIndex(index_, folder, {}, s, kWindowNs, &stop, TextLines::kFirst, GetParam());
  EXPECT_EQ(status.kind(), StatusKind::kInterrupted);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList());  // nor a temporary file
  IndexedSearch after = ExpectSameAsWalk("after a stopped first search");
  EXPECT_EQ(after.filesRead, 300u);

  Overwrite("00000100.kxr", testing::ReportBytes(ArchiveEntry{"", "Smith, Changed", "1", "", {}}, true));
  Write("new.kxr", "Smith, New");
  fs::remove(At("00000101.kxr"));
  WaitOutWindow();
  status = SearchWithIndex(index_, folder, {}, s, kWindowNs, &stop, TextLines::kFirst, GetParam());
  EXPECT_EQ(status.kind(), StatusKind::kInterrupted);
  after = ExpectSameAsWalk("after a stopped update");
  EXPECT_TRUE(after.listed);
  EXPECT_EQ(after.filesRead, 2u);
}

// An index of an older layout (here the one that kept a row a file) is
// made afresh, with a warning.
TEST_P(ArchiveIndexTest, AnIndexOfAnOlderLayoutIsMadeAfresh) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(index_.toUtf8().constData(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA application_id=1347176792; PRAGMA user_version=2;"
                         "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
                         "CREATE TABLE files(name BLOB PRIMARY KEY, id INTEGER NOT NULL, ino INTEGER NOT NULL,"
                         " size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL,"
                         " outcome INTEGER NOT NULL, head BLOB, date_key TEXT, text_state INTEGER NOT NULL)"
                         " WITHOUT ROWID;"
                         "CREATE TABLE page_text(id INTEGER PRIMARY KEY, reading TEXT NOT NULL);"
                         "INSERT INTO files VALUES(x'3030303030303031', 1, 1, 4869, 0, 0, 2, NULL, NULL, 0);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const SearchCriteria smith{"smith", "", "", ""};
  IndexedSearch s;
  ASSERT_TRUE(SearchWithIndex(index_, QString::fromStdString(archive_), smith, s, kWindowNs, nullptr,
                              TextLines::kFirst, GetParam())
                  .ok());
  EXPECT_EQ((Found{s.rows, s.filesSearched, s.skippedFiles}), Walked(QString::fromStdString(archive_), smith));
  ASSERT_EQ(s.warnings.size(), 1);
  EXPECT_TRUE(s.warnings[0].contains("another version")) << s.warnings[0].toStdString();
  ExpectSameAsWalk("made afresh");  // and trusted: no warning
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, ArchiveIndexTest, ::testing::Values(kIndexBlockFiles, size_t{7}));

TEST(DefaultIndexPathTest, OneFilePerFolder) {
  const QString a = DefaultIndexPath("/data", "/srv/archive");
  EXPECT_TRUE(a.startsWith("/data/archive-index-")) << a.toStdString();
  EXPECT_EQ(a, DefaultIndexPath("/data", "/srv/archive/"));
  EXPECT_EQ(a, DefaultIndexPath("/data", "/srv/./archive"));
  EXPECT_NE(a, DefaultIndexPath("/data", "/srv/archive2"));
}

}  // namespace
}  // namespace pelmora
