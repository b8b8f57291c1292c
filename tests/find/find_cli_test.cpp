// pelmora-find run as a user runs it, on archives written by the archive maker.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "support/archive_maker.h"

namespace {

using pelmora::testing::ArchiveEntry;
using pelmora::testing::ArchiveOptions;

struct Result {
  int exitCode = -1;
  QString out, err;
};

std::string Quote(const QString& arg) {
  std::string quoted = "'";
  for (char c : arg.toStdString()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Result RunFind(const QStringList& args) {
  QTemporaryDir scratch;
  std::string command = Quote(PELMORA_FIND);
  for (const QString& a : args) command += " " + Quote(a);
  command += " >" + Quote(scratch.filePath("out")) + " 2>" + Quote(scratch.filePath("err"));
  const int status = std::system(command.c_str());
  Result r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  QFile out(scratch.filePath("out")), err(scratch.filePath("err"));
  if (out.open(QIODevice::ReadOnly)) r.out = QString::fromUtf8(out.readAll());
  if (err.open(QIODevice::ReadOnly)) r.err = QString::fromUtf8(err.readAll());
  return r;
}

QString Line(const ArchiveEntry& e) {
  return QStringList{QString::fromStdString(e.file), QString::fromStdString(e.name),
                     QString::fromStdString(e.id), QString::fromStdString(e.date)}
      .join('\t');
}

QString Summary(int searched, int found) {
  return QStringLiteral("Files searched: %1\nMatches found: %2\n").arg(searched).arg(found);
}

// One archive of thousands of reports, written once for the whole suite.
class FindCliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    ArchiveOptions options;
    options.count = 3000;
    options.seed = 42;
    entries_ = new std::vector<ArchiveEntry>(pelmora::testing::MakeArchive(folder_->path().toStdString(), options));
  }
  static void TearDownTestSuite() {
    delete entries_;
    delete folder_;
  }
  static QString Archive() { return folder_->path(); }
  static const std::vector<ArchiveEntry>& Entries() { return *entries_; }

 private:
  static QTemporaryDir* folder_;
  static std::vector<ArchiveEntry>* entries_;
};
QTemporaryDir* FindCliTest::folder_ = nullptr;
std::vector<ArchiveEntry>* FindCliTest::entries_ = nullptr;

TEST_F(FindCliTest, NameCriterionPrintsEveryMatchAndTheSummary) {
  const Result r = RunFind({"--name", "smith", Archive()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QStringList expected;
  for (const ArchiveEntry& e : Entries()) {
    if (QString::fromStdString(e.name).contains("smith", Qt::CaseInsensitive)) expected << Line(e);
  }
  ASSERT_GT(expected.size(), 100);  // Smith, Smithers and Goldsmith are common in the maker's names
  EXPECT_EQ(r.out, expected.join('\n') + '\n');
  EXPECT_EQ(r.err, Summary(3000, int(expected.size())));
}

TEST_F(FindCliTest, SortsByDateKeyAndFiltersByDateRange) {
  const Result r = RunFind({"--from", "1999-03-04", "--to", "12/31/2001", "--sort", "date", "--descending", "--json",
                        Archive()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
  // The expected set: exam dates from 1999-03-04 to 2001-12-31, by their calendar day.
  int expected = 0;
  for (const ArchiveEntry& e : Entries()) {
    const std::string day = e.date.substr(6, 4) + e.date.substr(0, 2) + e.date.substr(3, 2);
    if (day >= "19990304" && day <= "20011231") ++expected;
  }
  ASSERT_EQ(rows.size(), expected);
  EXPECT_EQ(r.err, Summary(3000, expected));
  // Keys descend in time order: 12 AM is hour 0, 12 PM hour 12.
  auto key = [](const QString& d) {
    int hour = d.mid(11, 2).toInt() % 12;
    if (d.endsWith("PM")) hour += 12;
    return d.mid(6, 4) + d.mid(0, 2) + d.mid(3, 2) + QString::number(hour).rightJustified(2, '0') + d.mid(14, 2);
  };
  for (qsizetype i = 1; i < rows.size(); ++i)
    ASSERT_GE(key(rows[i - 1]["date"].toString()), key(rows[i]["date"].toString()))
        << rows[i - 1]["date"].toString().toStdString() << " before " << rows[i]["date"].toString().toStdString();
  ASSERT_FALSE(rows.isEmpty());
  const QJsonObject first = rows[0].toObject();
  EXPECT_EQ(first.keys(), QStringList({"date", "file", "id", "name"}));
}

TEST(FindCliErrorsTest, RefusesBadUseAndUnreadableFolders) {
  QTemporaryDir dir;
  QFile plain(dir.filePath("plain.kxr"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const struct {
    QStringList args;
    int exitCode;
    QString errContains;
  } cases[] = {
      {{dir.filePath("missing")}, 1, "cannot read folder '" + dir.filePath("missing") + "': no such folder"},
      {{dir.filePath("plain.kxr")}, 1, "not a folder"},
      {{}, 2, "exactly one ARCHIVE"},
      {{dir.path(), dir.path()}, 2, "exactly one ARCHIVE"},
      {{"--colour", dir.path()}, 2, "Unknown option"},
      {{"--name"}, 2, "Missing value"},
      {{"--sort", "size", dir.path()}, 2, "unknown sort column 'size'"},
      {{"--descending", dir.path()}, 2, "--descending needs --sort"},
      {{"--from", "2001-02-30", dir.path()}, 2, "--from wants MM/DD/YYYY or YYYY-MM-DD"},
      {{"--to", "11/12/01", dir.path()}, 2, "--to wants"},
  };
  for (const auto& c : cases) {
    const Result r = RunFind(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.errContains)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
  // No match is no error; an empty folder neither.
  const Result empty = RunFind({"--name", "nobody", dir.path()});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.err, Summary(0, 0));
}

TEST(FindCliFoldersTest, SubfoldersOnlyWithRecursiveAndFieldsStayOnOneLine) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  pelmora::testing::WriteFile(root + "/top.kxr",
                              pelmora::testing::ReportBytes({"", "Smith\x02 Jr\\", "ID", "01/02/2003 04:05 PM"}, false));
  QDir(dir.path()).mkpath("2001");
  pelmora::testing::WriteFile(root + "/2001/tab\tname.kxr",
                              pelmora::testing::ReportBytes({"", "Smith", "ID", "01/02/2001 04:05 PM"}, false));
  const Result flat = RunFind({"--name", "smith", dir.path()});
  EXPECT_EQ(flat.out, "top.kxr\tSmith\\x02 Jr\\\\\tID\t01/02/2003 04:05 PM\n");
  EXPECT_EQ(flat.err, Summary(1, 1));
  const Result deep = RunFind({"--name", "smith", "--recursive", "--sort", "file", dir.path()});
  EXPECT_EQ(deep.out,
            "2001/tab\\x09name.kxr\tSmith\tID\t01/02/2001 04:05 PM\n"
            "top.kxr\tSmith\\x02 Jr\\\\\tID\t01/02/2003 04:05 PM\n");
  EXPECT_EQ(deep.err, Summary(2, 2));
}

}  // namespace
