#include "archive/archive_walker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_maker.h"

namespace pelmora {
namespace {

using testing::ArchiveEntry;
using testing::ReportBytes;

std::string Path(const QTemporaryDir& dir, const std::string& name) {
  return (std::filesystem::path(dir.path().toStdString()) / name).string();
}

void WriteReport(const QTemporaryDir& dir, const std::string& name, const std::string& patient,
                 size_t size = 4869) {
  std::vector<uint8_t> bytes = ReportBytes(ArchiveEntry{name, patient, "123-45-6789", "11/12/2001 12:00 AM"}, false);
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
  EXPECT_EQ(walker.Start(), ArchiveWalker::StartStatus::kOk);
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
  for (const auto& [entries, batches] : std::vector<std::pair<int, std::vector<int>>>{
           {25, {10, 10, 5}}, {20, {10, 10}}, {1, {1}}, {0, {0}}}) {
    QTemporaryDir dir;
    testing::ArchiveOptions options;
    options.count = entries;
    testing::MakeArchive(dir.path().toStdString(), options);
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
  version2[1] = 2;
  testing::WriteFile(Path(dir, "e-version2.kxr"), version2);
  testing::WriteFile(Path(dir, "f-text.kxr"), std::vector<uint8_t>(500, 'x'));
  testing::WriteFile(Path(dir, "g-empty.kxr"), {});
  QDir(dir.path()).mkdir("h-sub");
  WriteReport(dir, "h-sub/inside.kxr", "Smith H");     // subfolders are not entered
  ASSERT_EQ(::mkfifo(Path(dir, "i-pipe.kxr").c_str(), 0600), 0);  // never opened, so no hang
  WriteReport(dir, "j-locked.kxr", "Smith J");
  QFile::setPermissions(QString::fromStdString(Path(dir, "j-locked.kxr")), QFileDevice::Permissions());

  const Walk walk = WalkAll(dir.path(), {"smith", "", ""});
  QStringList files;
  for (const ResultRow& r : walk.rows) files << r.file;
  // As root the locked file can still be read.
  const bool root = ::geteuid() == 0;
  EXPECT_EQ(files, root ? QStringList({"a-114.kxr", "c-noext", "j-locked.kxr"})
                        : QStringList({"a-114.kxr", "c-noext"}));
  EXPECT_EQ(walk.filesSearched, root ? 4 : 3);
  EXPECT_EQ(walk.batchMatches.size(), 1u);  // ten entries: one batch
}

TEST(ArchiveWalkerTest, RowsHoldTheShownTextsAndTheirFolder) {
  QTemporaryDir dir;
  testing::WriteFile(Path(dir, "r.kxr"),
                     ReportBytes(ArchiveEntry{"", "M\x94ller, J\x81rgen", "ID-7", "03/04/1999 01:30 PM"}, false));
  const Walk walk = WalkAll(dir.path() + "/", {"MÖLL", "", ""});
  ASSERT_EQ(walk.rows.size(), 1u);
  const ResultRow& row = walk.rows[0];
  EXPECT_EQ(row.file, "r.kxr");
  EXPECT_EQ(row.name, QString::fromUtf8("Möller, Jürgen"));
  EXPECT_EQ(row.id, "ID-7");
  EXPECT_EQ(row.date, "03/04/1999 01:30 PM");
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
  ASSERT_TRUE(QFile::link(outside.path(), dir.path() + "/link"));
  const Walk walk = WalkAll(dir.path(), {"smith", "", ""}, true);
  QStringList files;
  for (const ResultRow& r : walk.rows) {
    files << r.file;
    EXPECT_TRUE(QFile::exists(r.Path())) << r.Path().toStdString();
  }
  EXPECT_EQ(files, QStringList({"top.kxr", "2001/one.kxr", "2001/march/two.kxr"}));
}

TEST(ArchiveWalkerTest, EntriesComeInNameOrderCapitalsFolded) {
  // The order of QDir's case-blind name sort, for plain and for non-ASCII
  // names; a link to a report is read like the report.
  for (const QStringList& names : {QStringList{"b.kxr", "A.kxr", "c10", "C2", "_x", "Zed", "0001.kxr", "aa"},
                                   QStringList{"b.kxr", QString::fromUtf8("Ärzte.kxr"), "a.kxr", QString::fromUtf8("ö"), "Z"}}) {
    QTemporaryDir dir;
    for (const QString& n : names) WriteReport(dir, n.toStdString(), "Smith");
    ASSERT_TRUE(QFile::link(dir.path() + "/" + names[0], dir.path() + "/link.kxr"));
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
    ArchiveWalker::StartStatus status;
  } cases[] = {
      {dir.path() + "/missing", ArchiveWalker::StartStatus::kMissing},
      {dir.path() + "/file.kxr", ArchiveWalker::StartStatus::kNotAFolder},
  };
  for (const auto& c : cases) {
    ArchiveWalker walker(c.folder, {});
    EXPECT_EQ(walker.Start(), c.status) << c.folder.toStdString();
    EXPECT_TRUE(walker.Ended());
    EXPECT_FALSE(walker.SearchBatch(10, {}));
    EXPECT_EQ(walker.FilesSearched(), 0);
  }
}

TEST(FolderWithSeparatorTest, AppendsOneUnlessPresent) {
  EXPECT_EQ(FolderWithSeparator(""), "");
  EXPECT_EQ(FolderWithSeparator("/data/archive"), "/data/archive/");
  EXPECT_EQ(FolderWithSeparator("/data/archive/"), "/data/archive/");
  EXPECT_EQ(FolderWithSeparator("C:\\ARCHIVE\\"), "C:\\ARCHIVE\\");
}

}  // namespace
}  // namespace pelmora
