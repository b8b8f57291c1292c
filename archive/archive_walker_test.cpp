// SPDX-License-Identifier: Apache-2.0
#include "archive/archive_walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/local_name.h"
#include "support/archive_maker.h"

namespace pelmora {
namespace {

using testing::ArchiveEntry;
using testing::ReportBytes;

// Joins bytes, not QStrings, so a name that is not valid UTF-8 reaches the file system unchanged.
std::string Path(const QTemporaryDir& dir, const std::string& name) {
  return (std::filesystem::path(dir.path().toStdString()) / name).string();
}

// Writes one report for patient with fixed other fields. The name may lead into a subfolder, which
// the tests create first.
void WriteReport(const QTemporaryDir& dir, const std::string& name, const std::string& patient,
                 size_t size = 4869) {
  std::vector<uint8_t> bytes = ReportBytes(ArchiveEntry{name, patient, "123-45-6789", "11/12/2001 12:00 AM"}, false);
  // A smaller size cuts the report off and a larger one pads it with zeros, so a test can put a
  // file's length right at the limit of the check.
  bytes.resize(size);
  testing::WriteFile(Path(dir, name), bytes);
}

struct Walk {
  std::vector<int> batchMatches;  // matches reported in each batch
  std::vector<ResultRow> rows;
  int filesSearched = 0;
};

Walk WalkAll(const QString& folder, const SearchCriteria& criteria, bool recursive = false) {
  ArchiveWalker walker(folder, criteria, recursive);
  EXPECT_TRUE(walker.Start().ok());
  Walk walk;
  bool more = true;
  while (more) {
    const size_t before = walk.rows.size();
    more = walker.SearchBatch(ArchiveWalker::kBatchEntries,
                              [&](const ResultRow& row) { walk.rows.push_back(row); });
    walk.batchMatches.push_back(int(walk.rows.size() - before));
    if (walk.batchMatches.size() > 1000) break;
  }
  walk.filesSearched = walker.FilesSearched();
  EXPECT_EQ(walker.MatchesFound(), int(walk.rows.size()));
  return walk;
}

TEST(ArchiveWalkerTest, WalksInBatchesOfTenEntries) {
  // Each pair is an entry count and the matches expected per batch. With 20 entries there are two
  // batches and no empty third, since SearchBatch returns false as soon as it has examined the
  // last entry.
  for (const auto& [entries, batches] : std::vector<std::pair<int, std::vector<int>>>{
           {25, {10, 10, 5}}, {20, {10, 10}}, {1, {1}}, {0, {0}}}) {
    QTemporaryDir dir;
    testing::ArchiveOptions options;
    options.count = entries;
    testing::MakeArchive(dir.path().toStdString(), options);
    // Empty criteria match every report, so the matches of a batch equal the entries it examined.
    const Walk walk = WalkAll(dir.path(), {});
    EXPECT_EQ(walk.batchMatches, batches) << entries << " entries";
    EXPECT_EQ(walk.filesSearched, entries);
  }
}

TEST(ArchiveWalkerTest, CountsOnlyFilesThatPassTheCheck) {
  QTemporaryDir dir;
  WriteReport(dir, "a-114.kxr", "Smith A", 114);       // exactly the bytes read: a report
  WriteReport(dir, "b-113.kxr", "Smith B", 113);       // one short: not counted
  WriteReport(dir, "c-noext", "Smith C");              // any name is examined
  WriteReport(dir, "d.txt", "Jones D");                // counted, does not match
  std::vector<uint8_t> version2 = ReportBytes(ArchiveEntry{"", "Smith E", "", ""}, false);
  // Changing this single byte is enough for the file check to reject the file, although the name
  // in it would match.
  version2[1] = 2;
  testing::WriteFile(Path(dir, "e-version2.kxr"), version2);
  // 500 bytes are more than the head needs, so this file is rejected for its content and not for
  // its length.
  testing::WriteFile(Path(dir, "f-text.kxr"), std::vector<uint8_t>(500, 'x'));
  testing::WriteFile(Path(dir, "g-empty.kxr"), {});
  QDir(dir.path()).mkdir("h-sub");
  WriteReport(dir, "h-sub/inside.kxr", "Smith H");     // subfolders are not entered
  ASSERT_EQ(::mkfifo(Path(dir, "i-pipe.kxr").c_str(), 0600), 0);  // never opened, so no hang
  WriteReport(dir, "j-locked.kxr", "Smith J");
  // With all permissions gone, opening fails for an ordinary user and the file goes to
  // SkippedFiles() instead of being counted.
  QFile::setPermissions(QString::fromStdString(Path(dir, "j-locked.kxr")), QFileDevice::Permissions());

  const Walk walk = WalkAll(dir.path(), {"smith", "", ""});
  QStringList files;
  for (const ResultRow& r : walk.rows) files << r.file;
  // As root the locked file can still be read.
  const bool root = ::geteuid() == 0;
  EXPECT_EQ(files, root ? QStringList({"a-114.kxr", "c-noext", "j-locked.kxr"})
                        : QStringList({"a-114.kxr", "c-noext"}));
  // Counted are a-114, c-noext and d.txt, which makes 3; root can also read j-locked, which makes
  // 4. The match plays no part: d.txt counts without giving a row.
  EXPECT_EQ(walk.filesSearched, root ? 4 : 3);
  EXPECT_EQ(walk.batchMatches.size(), 1u);  // ten entries: one batch
}

TEST(ArchiveWalkerTest, RowsHoldTheShownTextsAndTheirFolder) {
  QTemporaryDir dir;
  // The bytes 0x94 and 0x81 are the report's own spelling of ö and ü, so the row shows whether the
  // head's text was decoded.
  testing::WriteFile(Path(dir, "r.kxr"),
                     ReportBytes(ArchiveEntry{"", "M\x94ller, J\x81rgen", "ID-7", "03/04/1999 01:30 PM"}, false));
  // The extra "/" must not show up doubled in row.folder. The capital Ö checks that matching
  // ignores case beyond ASCII, and that part of a name is enough.
  const Walk walk = WalkAll(dir.path() + "/", {"MÖLL", "", ""});
  ASSERT_EQ(walk.rows.size(), 1u);
  const ResultRow& row = walk.rows[0];
  EXPECT_EQ(row.file, "r.kxr");
  EXPECT_EQ(row.name, QString::fromUtf8("Möller, Jürgen"));
  EXPECT_EQ(row.id, "ID-7");
  EXPECT_EQ(row.date, "03/04/1999 01:30 PM");
  // The key runs from year to minute on a 24-hour clock, so 01:30 PM becomes 13 30 and comparing
  // keys as text orders them by time.
  EXPECT_EQ(row.sortKey, "1999 03 04 13 30");
  EXPECT_EQ(row.folder, QDir(dir.path()).absolutePath() + "/");
  EXPECT_TRUE(QFile::exists(row.Path()));
}

TEST(ArchiveWalkerTest, RecursiveWalkEntersSubfoldersButNotLinks) {
  QTemporaryDir dir, outside;
  WriteReport(dir, "top.kxr", "Smith");
  QDir(dir.path()).mkpath("2001/march");
  WriteReport(dir, "2001/one.kxr", "Smith");
  WriteReport(dir, "2001/march/two.kxr", "Smith");
  WriteReport(outside, "far.kxr", "Smith");
  // The linked folder holds a matching report, so following the link would add a fourth row.
  ASSERT_TRUE(QFile::link(outside.path(), dir.path() + "/link"));
  const Walk walk = WalkAll(dir.path(), {"smith", "", ""}, true);
  QStringList files;
  for (const ResultRow& r : walk.rows) {
    files << r.file;
    EXPECT_TRUE(QFile::exists(r.Path())) << r.Path().toStdString();
  }
  // Subfolders are queued and listed after the current folder is done. "2001" sorts before
  // "top.kxr" but its reports come later, and those of "march" come after those of "2001".
  EXPECT_EQ(files, QStringList({"top.kxr", "2001/one.kxr", "2001/march/two.kxr"}));
}

TEST(ArchiveWalkerTest, EntriesComeInNameOrderCapitalsFolded) {
  // The order of QDir's case-blind name sort, for plain and for non-ASCII
  // names; a link to a report is read like the report.
  for (const QStringList& names : {QStringList{"b.kxr", "A.kxr", "c10", "C2", "_x", "Zed", "0001.kxr", "aa"},
                                   QStringList{"b.kxr", QString::fromUtf8("Ärzte.kxr"), "a.kxr", QString::fromUtf8("ö"), "Z"}}) {
    QTemporaryDir dir;
    for (const QString& n : names) WriteReport(dir, n.toStdString(), "Smith");
    // Both lists begin with "b.kxr", so the link points to a report and is expected as one more
    // file.
    ASSERT_TRUE(QFile::link(dir.path() + "/" + names[0], dir.path() + "/link.kxr"));
    // The two name lists take the two sorting paths of List(): bytes for pure ASCII, QString keys
    // otherwise. In the first, "_x" comes before "A.kxr" because names are compared lower-cased,
    // and "c10" before "C2" because digits compare as characters, not as numbers.
    const QStringList expected = QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    const Walk walk = WalkAll(dir.path(), {"smith", "", ""});
    QStringList files;
    for (const ResultRow& r : walk.rows) files << r.file;
    EXPECT_EQ(files, expected);
    EXPECT_EQ(walk.filesSearched, names.size() + 1);
  }
}

TEST(ArchiveWalkerTest, FolderThatCannotBeListedEndsAtOnce) {
  QTemporaryDir dir;
  WriteReport(dir, "file.kxr", "Smith");
  const struct {
    QString folder;
    StatusKind kind;
    int error;
  } cases[] = {
      {dir.path() + "/missing", StatusKind::kNotFound, ENOENT},
      {dir.path() + "/file.kxr", StatusKind::kInvalidData, ENOTDIR},
      {dir.path() + "/loop", StatusKind::kIoError, ELOOP},
  };
  ASSERT_TRUE(QFile::link(dir.path() + "/loop", dir.path() + "/loop"));
  for (const auto& c : cases) {
    ArchiveWalker walker(c.folder, {});
    const Status started = walker.Start();
    EXPECT_EQ(started.kind(), c.kind) << c.folder.toStdString();
    EXPECT_EQ(QString::fromStdString(started.reason()), QString::fromLocal8Bit(std::strerror(c.error)));
    EXPECT_TRUE(walker.Ended());
    EXPECT_FALSE(walker.SearchBatch(10, {}));
    EXPECT_EQ(walker.FilesSearched(), 0);
  }
}

// Removes the tree below the open folder at, one name at a time (its paths
// may be too long to give to the system whole).
void RemoveBelow(int at) {
  // closedir() also closes the descriptor given to fdopendir(), so a duplicate is handed over and
  // at stays usable for the removals below.
  DIR* dir = ::fdopendir(::dup(at));
  ASSERT_NE(dir, nullptr);
  // The names are collected before anything is removed, so the folder does not change while it is
  // being read.
  std::vector<std::string> names;
  while (const dirent* d = ::readdir(dir))
    if (std::string(d->d_name) != "." && std::string(d->d_name) != "..") names.push_back(d->d_name);
  ::closedir(dir);
  for (const std::string& name : names) {
    // Without AT_REMOVEDIR this removes files and links but fails on a folder, which is then
    // emptied by the recursion and removed last.
    if (::unlinkat(at, name.c_str(), 0) == 0) continue;
    const int sub = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    ASSERT_GE(sub, 0) << name;
    RemoveBelow(sub);
    ::close(sub);
    ASSERT_EQ(::unlinkat(at, name.c_str(), AT_REMOVEDIR), 0) << name;
  }
}

// Counts all open descriptors of the process, including the one used for this listing. Only
// differences between two calls mean something, as that one is in both.
int OpenFolders() {
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) count += e.path().empty() ? 0 : 1;
  return count;
}

// Paths far beyond the system's limit: every folder is opened relative to its parent.
TEST(ArchiveWalkerTest, RecursiveWalkReachesAnyDepth) {
  QTemporaryDir dir;
  const std::string level(200, 'd');
  const std::vector<uint8_t> report = ReportBytes(ArchiveEntry{"", "Smith", "1", "01/02/2003"}, false);
  int at = ::open(dir.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  const int root = ::dup(at);
  QString expected;
  constexpr int kDepth = 40;  // 8000 characters of path
  for (int depth = 1; depth <= kDepth; ++depth) {
    ASSERT_EQ(::mkdirat(at, level.c_str(), 0755), 0);
    const int next = ::openat(at, level.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(next, 0);
    ::close(at);
    at = next;
    expected += QString::fromStdString(level) + "/";
    if (depth % 20 != 0) continue;
    const int fd = ::openat(at, "r.kxr", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(fd, report.data(), report.size()), ssize_t(report.size()));
    ::close(fd);
  }
  ::close(at);
  ASSERT_GT(expected.size(), PATH_MAX);
  {
    ArchiveWalker walker(dir.path(), {"smith", "", ""}, true);
    ASSERT_TRUE(walker.Start().ok());
    std::vector<QString> files;
    while (walker.SearchBatch(ArchiveWalker::kBatchEntries, [&](const ResultRow& r) { files.push_back(r.file); })) {
    }
    EXPECT_EQ(walker.SkippedFolders(), QStringList());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].size(), 201 * 20 + 5);
    EXPECT_EQ(files[1], expected + "r.kxr");
  }
  RemoveBelow(root);
  ::close(root);
}

// More folders wait for their subfolders than stay open: the walk reopens
// them through their parents, in the same order, and leaves nothing open.
TEST(ArchiveWalkerTest, WideTreesWalkInOrderWithFewOpenFolders) {
  QTemporaryDir dir;
  QStringList expectedTop, expectedDeep;
  for (int i = 0; i < 150; ++i) {
    const std::string name = "f" + std::to_string(1000 + i);
    QDir(dir.path()).mkpath(QString::fromStdString(name + "/deep"));
    WriteReport(dir, name + "/r.kxr", "Smith");
    WriteReport(dir, name + "/deep/s.kxr", "Smith");
    expectedTop << QString::fromStdString(name + "/r.kxr");
    expectedDeep << QString::fromStdString(name + "/deep/s.kxr");
  }
  const int before = OpenFolders();
  int most = 0;
  QStringList files;
  {
    ArchiveWalker walker(dir.path(), {"smith", "", ""}, true);
    ASSERT_TRUE(walker.Start().ok());
    while (walker.SearchBatch(ArchiveWalker::kBatchEntries, [&](const ResultRow& r) { files << r.file; }))
      most = std::max(most, OpenFolders() - before);
  }
  EXPECT_EQ(files, expectedTop + expectedDeep);
  EXPECT_LE(most, 80);
  EXPECT_EQ(OpenFolders(), before);
}

// A row's text carries the name's own bytes, also those that are not UTF-8,
// so that the file opens from the row.
TEST(ArchiveWalkerTest, NamesThatAreNotUtf8OpenFromTheirRows) {
  QTemporaryDir dir;
  // The last name mixes a valid UTF-8 sequence with a lone 0xE9, so a name cannot be treated as
  // wholly one or the other.
  const std::vector<std::string> names = {"caf\xe9.kxr", "\x81\x82.kxr", "plain.kxr", "\xc3\xa9t\xe9.kxr"};
  QDir(dir.path()).mkdir(QString::fromLatin1("sub"));
  for (const std::string& n : names) WriteReport(dir, n, "Smith");
  WriteReport(dir, "sub/\xff.kxr", "Smith");
  // Made with the system call because QDir takes a QString, while this name must keep its raw byte
  // 0xF6.
  ASSERT_EQ(::mkdir(Path(dir, "f\xf6lder").c_str(), 0755), 0);
  WriteReport(dir, "f\xf6lder/in.kxr", "Smith");
  const Walk walk = WalkAll(dir.path(), {"smith", "", ""}, true);
  std::vector<std::string> found;
  for (const ResultRow& r : walk.rows) {
    // Encoding the row's text must give back exactly the bytes the file was created with, for the
    // folder part as well.
    found.push_back(EncodeLocalName(r.file).toStdString());
    const int fd = ::open(EncodeLocalName(r.Path()).constData(), O_RDONLY);
    EXPECT_GE(fd, 0) << found.back();
    ::close(fd);
  }
  std::vector<std::string> expected = names;
  expected.push_back("f\xf6lder/in.kxr");
  expected.push_back("sub/\xff.kxr");
  // Both lists are sorted because only the spelling matters here, not the order of the walk.
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
}

int Threads() {
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) count += e.path().empty() ? 0 : 1;
  return count;
}

// Folders large enough to be read ahead by the pool, with every kind of
// entry among the reports: any batch size gives the rows, counts and skipped
// files of a walk one entry at a time, on at most kReaders - 1 threads more.
TEST(ArchiveWalkerTest, FoldersReadAheadGiveTheSameWalkInAnyBatches) {
  QTemporaryDir dir;
  testing::ArchiveOptions options;
  options.count = 700;
  testing::MakeArchive(dir.path().toStdString(), options);
  options.count = 300;
  options.firstNumber = 5000;
  testing::MakeArchive(dir.path().toStdString() + "/sub", options);
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(100 + i);
    WriteReport(dir, "short" + n, "Smith", 113);
    testing::WriteFile(Path(dir, "text" + n), std::vector<uint8_t>(300, 'x'));
    WriteReport(dir, "sub/locked" + n, "Smith");
    QFile::setPermissions(QString::fromStdString(Path(dir, "sub/locked" + n)), QFileDevice::Permissions());
  }
  ASSERT_EQ(::mkfifo(Path(dir, "pipe.kxr").c_str(), 0600), 0);
  const int before = Threads();
  struct Seen {
    std::vector<ResultRow> rows;
    int searched = 0;
    QStringList skipped;
  };
  const auto walk = [&](int batch) {
    ArchiveWalker walker(dir.path(), {"smith", "", ""}, true);
    EXPECT_TRUE(walker.Start().ok());
    Seen seen;
    int most = 0;
    while (walker.SearchBatch(batch, [&](const ResultRow& r) { seen.rows.push_back(r); }))
      most = std::max(most, Threads() - before);
    EXPECT_LE(most, ArchiveWalker::kReaders - 1) << batch;
    seen.searched = walker.FilesSearched();
    seen.skipped = walker.SkippedFiles();
    return seen;
  };
  const Seen one = walk(1);
  ASSERT_GT(one.rows.size(), 50u);
  EXPECT_EQ(one.searched, ::geteuid() == 0 ? 1040 : 1000);
  EXPECT_EQ(one.skipped.size(), ::geteuid() == 0 ? 0 : 40);
  for (const int batch : {10, 1000, 5000}) {
    const Seen other = walk(batch);
    EXPECT_EQ(other.rows, one.rows) << batch;
    EXPECT_EQ(other.searched, one.searched) << batch;
    EXPECT_EQ(other.skipped, one.skipped) << batch;
  }
  // A walk stopped after its first batch (Stop in the viewer) ends while
  // the threads are still reading ahead.
  for (int i = 0; i < 30; ++i) {
    ArchiveWalker walker(dir.path(), {"smith", "", ""}, true);
    ASSERT_TRUE(walker.Start().ok());
    walker.SearchBatch(ArchiveWalker::kBatchEntries, {});
  }
  EXPECT_EQ(Threads(), before);
}

TEST(FolderWithSeparatorTest, AppendsOneUnlessPresent) {
  // Empty stays empty: a "/" alone would name the root of the file system.
  EXPECT_EQ(FolderWithSeparator(""), "");
  EXPECT_EQ(FolderWithSeparator("/data/archive"), "/data/archive/");
  EXPECT_EQ(FolderWithSeparator("/data/archive/"), "/data/archive/");
  // A trailing backslash counts as a separator too, on every platform.
  EXPECT_EQ(FolderWithSeparator("C:\\ARCHIVE\\"), "C:\\ARCHIVE\\");
}

}  // namespace
}  // namespace pelmora
