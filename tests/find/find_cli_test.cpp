// SPDX-License-Identifier: Apache-2.0
// pelmora-find run as a user runs it, on archives written by the archive maker.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/archive_maker.h"

namespace {

using pelmora::testing::ArchiveEntry;
using pelmora::testing::ArchiveOptions;

// Runs the search program through the shell and compares its exit code, standard output and
// standard error with values worked out apart from it. RunFind quotes the arguments, sends both
// streams to scratch files and returns them in this struct, where an exit code of -1 means the
// program did not end normally. FindCliTest shares one large archive, and its tests compute the
// expected rows from the entries the maker returned. The other tests build small folders of their
// own for errors, permissions and odd names. Rows are expected on standard output, the summary and
// messages on standard error.
struct Result {
  int exitCode = -1;
  QString out, err;
};

// Single quotes make the shell take every character literally except the quote itself. That one is
// written by closing, adding an escaped quote and reopening: it's becomes 'it'\''s'.
std::string Quote(const QString& arg) {
  std::string quoted = "'";
  for (char c : arg.toStdString()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// asUser: as root, run as nobody, so that file permissions count as for a user.
// cwd: the folder to run it in (empty: this one).
Result RunFind(const QStringList& args, bool asUser = false, const QString& cwd = QString()) {
  QTemporaryDir scratch;
  std::string command = Quote(PELMORA_FIND);
  if (!cwd.isEmpty()) command = "cd " + Quote(cwd) + " && " + command;
  if (asUser && ::geteuid() == 0) command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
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

// The row of an entry of an archive searched as archive.
QString Line(const QString& archive, const ArchiveEntry& e) {
  return QStringList{archive + "/" + QString::fromStdString(e.file), QString::fromStdString(e.name),
                     QString::fromStdString(e.id), QString::fromStdString(e.date)}
      .join('\t');
}

QString Summary(int searched, int found) {
  return QStringLiteral("Files searched: %1\nMatches found: %2\n").arg(searched).arg(found);
}

// One archive of thousands of reports, written once for the whole suite.
class FindCliTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The tests share the archive and must not change
  // it, or the counts in the later ones would be off.
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    ArchiveOptions options;
    options.count = 3000;
    options.seed = 42;
    entries_ = new std::vector<ArchiveEntry>(pelmora::testing::MakeArchive(folder_->path().toStdString(), options));
  }
  // Deleting the QTemporaryDir also removes the folder and the reports in it.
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
    if (QString::fromStdString(e.name).contains("smith", Qt::CaseInsensitive)) expected << Line(Archive(), e);
  }
  ASSERT_GT(expected.size(), 100);  // Smith, Smithers and Goldsmith are common in the maker's names
  EXPECT_EQ(r.out, expected.join('\n') + '\n');
  EXPECT_EQ(r.err, Summary(3000, int(expected.size())));
}

TEST_F(FindCliTest, SortsByDateKeyAndFiltersByDateRange) {
  // The two bounds use the two accepted date forms on purpose, so a single run covers both.
  const Result r = RunFind({"--from", "1999-03-04", "--to", "12/31/2001", "--sort", "date", "--descending", "--json",
                        Archive()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
  // The expected set: exam dates from 1999-03-04 to 2001-12-31, by their calendar day.
  int expected = 0;
  for (const ArchiveEntry& e : Entries()) {
    // Turns MM/DD/YYYY into YYYYMMDD, so that comparing strings compares days: 03/04/1999 becomes
    // 19990304. Both bounds belong to the range.
    const std::string day = e.date.substr(6, 4) + e.date.substr(0, 2) + e.date.substr(3, 2);
    if (day >= "19990304" && day <= "20011231") ++expected;
  }
  ASSERT_EQ(rows.size(), expected);
  EXPECT_EQ(r.err, Summary(3000, expected));
  // Keys descend in time order: 12 AM is hour 0, 12 PM hour 12.
  auto key = [](const QString& d) {
    // Hour and minute stand at positions 11 and 14. 04:05 PM gives 4 % 12 + 12 = 16, so 01/02/2003
    // 04:05 PM has the key 200301021605. The hour is padded to two digits, without which 9 would
    // sort after 10.
    int hour = d.mid(11, 2).toInt() % 12;
    if (d.endsWith("PM")) hour += 12;
    return d.mid(6, 4) + d.mid(0, 2) + d.mid(3, 2) + QString::number(hour).rightJustified(2, '0') + d.mid(14, 2);
  };
  // Equal keys may stand next to each other, as reports can share a minute. Checking neighbours is
  // enough to prove the order of the whole list.
  for (qsizetype i = 1; i < rows.size(); ++i)
    ASSERT_GE(key(rows[i - 1]["date"].toString()), key(rows[i]["date"].toString()))
        << rows[i - 1]["date"].toString().toStdString() << " before " << rows[i]["date"].toString().toStdString();
  ASSERT_FALSE(rows.isEmpty());
  const QJsonObject first = rows[0].toObject();
  // QJsonObject gives its keys in alphabetical order, whatever the order in the output. The exact
  // list also rules out further fields.
  EXPECT_EQ(first.keys(), QStringList({"date", "file", "id", "name"}));
}

// --text: the words of the page, combined with the head criteria; the first
// matching line as a fifth column, every matching line with its matches in JSON.
TEST(FindCliTextTest, WordsOfThePageWithTheHeadCriteria) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string samples = PELMORA_SAMPLES_DIR;
  for (const char* s : {"arterial.kxr", "venous.kxr", "upper.kxr", "spectral.kxr", "minimal.kxr"})
    ASSERT_TRUE(QFile::copy(QString::fromStdString(samples + "/" + s), dir.filePath(s)));
  QFile junk(dir.filePath("notes.txt"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("occlusion of the knee, but not a report");
  junk.close();

  const Result both = RunFind({"--text", "OCCLU* knee", dir.path()});
  ASSERT_EQ(both.exitCode, 0) << both.err.toStdString();
  EXPECT_EQ(both.out, dir.path() + "/arterial.kxr\tHARTMANN, WALTER J\t0048213-7\t11/12/2001 10:45 AM\t"
                                   "Right: ABI 0.84. Mild disease below the knee; PVR waveforms well preserved.\n");
  EXPECT_EQ(both.err, Summary(5, 1));
  // Every word must be on the page; a head criterion must hold as well.
  EXPECT_EQ(RunFind({"--text", "occlusion refill", dir.path()}).out, QString());
  EXPECT_EQ(RunFind({"--text", "Reviewed", "--name", "brandt", dir.path()}).out.count('\n'), 1);
  EXPECT_EQ(RunFind({"--text", "Reviewed", "-q", dir.path()}).out.count('\n'), 4);

  const Result json = RunFind({"--text", "refill t?me", "--json", dir.path()});
  ASSERT_EQ(json.exitCode, 0);
  const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
  ASSERT_EQ(rows.size(), 1);
  const QJsonObject row = rows[0].toObject();
  EXPECT_EQ(row["name"].toString(), QStringLiteral("BRANDT, ELISE M"));
  const QJsonArray lines = row["text"].toArray();
  ASSERT_GE(lines.size(), 2);
  const QJsonObject line = lines[0].toObject();
  EXPECT_EQ(line["text"].toString(),
            QStringLiteral("Refill time 24 s                 26       Refill time 9 s                  21"));
  const QJsonArray matches = line["matches"].toArray();
  ASSERT_EQ(matches.size(), 4);  // two words, twice each
  const QJsonObject second = matches[1].toObject();
  EXPECT_EQ(second["word"].toInt(), 1);
  EXPECT_EQ(second["start"].toInt(), 7);
  EXPECT_EQ(second["length"].toInt(), 4);
  EXPECT_EQ(second["text"].toString(), QStringLiteral("time"));
}

TEST(FindCliErrorsTest, RefusesBadUseAndUnreadableFolders) {
  QTemporaryDir dir;
  QFile plain(dir.filePath("plain.kxr"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  ASSERT_TRUE(QFile::link(dir.filePath("loop"), dir.filePath("loop")));
  const struct {
    QStringList args;
    int exitCode;
    QString errContains;
  } cases[] = {
      {{dir.filePath("missing")}, 1, "cannot read folder '" + dir.filePath("missing") + "': no such folder"},
      {{dir.filePath("plain.kxr")}, 1, "not a folder"},
      {{dir.filePath("loop")}, 1, "cannot read folder '" + dir.filePath("loop") + "': too many levels of symbolic links\n"},
      {{}, 2, "exactly one ARCHIVE"},
      {{dir.path(), dir.path()}, 2, "exactly one ARCHIVE"},
      {{"--colour", dir.path()}, 2, "pelmora-find: unknown option '--colour'\nTry 'pelmora-find --help' for more information.\n"},
      {{"--name"}, 2, "option '--name' needs a value"},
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
  const QString shown = dir.path() + "/";
  EXPECT_EQ(flat.out, shown + "top.kxr\tSmith\\x02 Jr\\\\\tID\t01/02/2003 04:05 PM\n");
  EXPECT_EQ(flat.err, Summary(1, 1));
  const Result deep = RunFind({"--name", "smith", "--recursive", "--sort", "file", dir.path()});
  EXPECT_EQ(deep.out,
            shown + "2001/tab\\x09name.kxr\tSmith\tID\t01/02/2001 04:05 PM\n" +
            shown + "top.kxr\tSmith\\x02 Jr\\\\\tID\t01/02/2003 04:05 PM\n");
  EXPECT_EQ(deep.err, Summary(2, 2));
}

}  // namespace

namespace {

// What cannot be read is named, and only the archive folder itself makes the
// run fail; the files skipped are counted.
TEST(FindCliFoldersTest, UnreadableFilesAndFoldersAreNamed) {
  QTemporaryDir dir;
  const QString root = dir.path();
  ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);  // for the user the test runs as
  const auto report = [](const char* name) { return pelmora::testing::ReportBytes({"", name, "ID", "01/02/2003"}, false); };
  pelmora::testing::WriteFile((root + "/a.kxr").toStdString(), report("Smith A"));
  pelmora::testing::WriteFile((root + "/locked.kxr").toStdString(), report("Smith L"));
  QDir(root).mkpath("shut");
  QDir(root).mkpath("open");
  pelmora::testing::WriteFile((root + "/shut/s.kxr").toStdString(), report("Smith S"));
  pelmora::testing::WriteFile((root + "/open/o.kxr").toStdString(), report("Smith O"));
  ASSERT_EQ(::chmod(QFile::encodeName(root + "/locked.kxr").constData(), 0), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(root + "/shut").constData(), 0), 0);

  const Result r = RunFind({"--name", "smith", "--recursive", root}, true);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, root + "/a.kxr\tSmith A\tID\t01/02/2003\n" + root + "/open/o.kxr\tSmith O\tID\t01/02/2003\n");
  EXPECT_EQ(r.err, "pelmora-find: skipped unreadable folder '" + root + "/shut/'\n" +
                       "pelmora-find: skipped unreadable file '" + root + "/locked.kxr'\n" + Summary(2, 2) +
                       "Unreadable files skipped: 1\n");
  const Result shut = RunFind({root + "/shut"}, true);
  EXPECT_EQ(shut.exitCode, 1);
  EXPECT_EQ(shut.err, "pelmora-find: cannot read folder '" + root + "/shut': permission denied\n");
  ::chmod(QFile::encodeName(root + "/shut").constData(), 0755);
}

// Names are written so that they can neither hide nor reorder the text
// around them, and bytes that are not UTF-8 are shown by their value.
TEST(FindCliFoldersTest, NamesAreWrittenWithoutHiddenCharactersOrLostBytes) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  const struct {
    std::string name, shown;
  } cases[] = {
      {"caf\xe9.kxr", "caf\\xe9.kxr"},                          // Latin-1
      {"\x81" "ber.kxr", "\\x81ber.kxr"},                          // code page 437
      {"rlo\xe2\x80\xaetxt.kxr", "rlo\\u202etxt.kxr"},           // right-to-left override
      {"soft\xc2\xadhyphen.kxr", "soft\\u00adhyphen.kxr"},
      {"tag\xf3\xa0\x81\x81.kxr", "tag\\U000e0041.kxr"},         // beyond the first plane
      {"\xc3\xa9t\xc3\xa9.kxr", "\xc3\xa9t\xc3\xa9.kxr"},          // UTF-8 stays as it is
  };
  QStringList expected;
  for (const auto& c : cases) {
    pelmora::testing::WriteFile(root + "/" + c.name,
                                pelmora::testing::ReportBytes({"", "Smith", "ID", "01/02/2003"}, false));
    expected << dir.path() + "/" + QString::fromUtf8(c.shown) + "\tSmith\tID\t01/02/2003";
  }
  const Result r = RunFind({"--name", "smith", dir.path()});
  EXPECT_EQ(r.exitCode, 0);
  QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  lines.sort();
  expected.sort();
  EXPECT_EQ(lines, expected);
  // In JSON the bytes are written the same way; the rest is plain JSON text.
  const Result json = RunFind({"--name", "smith", "--json", dir.path()});
  QStringList files;
  for (const auto& row : QJsonDocument::fromJson(json.out.toUtf8()).array()) files << row.toObject()["file"].toString();
  EXPECT_TRUE(files.contains(dir.path() + "/caf\\xe9.kxr")) << json.out.toStdString();
  EXPECT_TRUE(files.contains(dir.path() + QString::fromUtf8("/rlo\xe2\x80\xaetxt.kxr")));
}

// Paths begin with the archive as it was named, so that they work from the
// folder pelmora-find ran in; -0 gives them alone with their own bytes; JSON
// keeps a name that is not UTF-8 apart from one that spells "\xe9".
TEST(FindCliFoldersTest, PathsWorkFromTheCurrentFolder) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  QDir(dir.path()).mkpath("archive/2001");
  const auto report = [](const char* name) { return pelmora::testing::ReportBytes({"", name, "ID", "01/02/2003"}, false); };
  pelmora::testing::WriteFile(root + "/archive/a b.kxr", report("Doe A"));
  pelmora::testing::WriteFile(root + "/archive/2001/caf\xe9.kxr", report("Doe B"));
  pelmora::testing::WriteFile(root + "/archive/2001/caf\\xe9.kxr", report("Doe C"));
  const struct {
    QString archive, cwd, first;
  } spellings[] = {
      {"archive", dir.path(), "archive/a b.kxr"},
      {"archive/", dir.path(), "archive/a b.kxr"},
      {"./archive", dir.path(), "./archive/a b.kxr"},
      {".", dir.path() + "/archive", "./a b.kxr"},
      {"..", dir.path() + "/archive/2001", "../a b.kxr"},
      {dir.path() + "/archive", "/", dir.path() + "/archive/a b.kxr"},
  };
  for (const auto& s : spellings) {
    const Result r = RunFind({"--name", "doe a", s.archive}, false, s.cwd);
    EXPECT_EQ(r.out, s.first + "\tDoe A\tID\t01/02/2003\n") << s.archive.toStdString();
  }

  // -0: each path alone, ended by a NUL, its bytes as they are; every one opens from here.
  const std::string command = "cd " + Quote(dir.path()) + " && " + Quote(PELMORA_FIND) +
                              " -0 -q --recursive --sort file archive | xargs -0 cat | wc -c";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char count[32] = {};
  ASSERT_NE(std::fgets(count, sizeof count, pipe), nullptr);
  ::pclose(pipe);
  EXPECT_EQ(std::stoul(count), 3 * report("Doe A").size());
  QTemporaryDir scratch;
  ASSERT_EQ(std::system(("cd " + Quote(dir.path()) + " && " + Quote(PELMORA_FIND) +
                         " --null --recursive --sort file archive >" + Quote(scratch.filePath("out")) + " 2>/dev/null")
                            .c_str()),
            0);
  QFile out(scratch.filePath("out"));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  static const char kPaths[] = "archive/2001/caf\\xe9.kxr\0archive/2001/caf\xe9.kxr\0archive/a b.kxr";
  EXPECT_EQ(out.readAll(), QByteArray(kPaths, sizeof kPaths));

  const Result json = RunFind({"--recursive", "--json", "archive"}, false, dir.path());
  std::map<QString, QJsonObject> byName;
  for (const auto& row : QJsonDocument::fromJson(json.out.toUtf8()).array())
    byName[row.toObject()["name"].toString()] = row.toObject();
  ASSERT_EQ(byName.size(), 3u) << json.out.toStdString();
  EXPECT_EQ(byName["Doe B"]["file"].toString(), "archive/2001/caf\\xe9.kxr");
  EXPECT_EQ(QByteArray::fromBase64(byName["Doe B"]["file_base64"].toString().toLatin1()),
            QByteArray("archive/2001/caf\xe9.kxr"));
  EXPECT_EQ(byName["Doe C"]["file"].toString(), "archive/2001/caf\\xe9.kxr");
  EXPECT_FALSE(byName["Doe C"].contains("file_base64"));
  EXPECT_FALSE(byName["Doe A"].contains("file_base64"));

  EXPECT_EQ(RunFind({"-0", "--json", "archive"}, false, dir.path()).exitCode, 2);
}

}  // namespace
