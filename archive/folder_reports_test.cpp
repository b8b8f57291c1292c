// SPDX-License-Identifier: Apache-2.0
#include "archive/folder_reports.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "support/archive_maker.h"

namespace pelmora {
namespace {

void WriteReport(const QTemporaryDir& dir, const QString& name) {
  testing::WriteFile(dir.filePath(name).toStdString(),
                     testing::ReportBytes(testing::ArchiveEntry{"", "Smith", "1", "11/12/2001 12:00 AM"}, false));
}

TEST(FolderReportsTest, ReportsOfTheFolderInFileColumnOrder) {
  QTemporaryDir dir;
  // Capitals sort as small letters, so "_" (below the small letters) comes
  // before "Zeta" although it is above the capitals; names that differ only
  // in case keep a fixed order.
  for (const char* name : {"Zeta.kxr", "_x.kxr", "alpha.kxr", "B.kxr", "b.kxr", "report"}) WriteReport(dir, name);
  testing::WriteFile(dir.filePath("a-notes.kxr").toStdString(), std::vector<uint8_t>(500, 'x'));  // not a report
  testing::WriteFile(dir.filePath("a-short.kxr").toStdString(), {0xFE, 0x01});                   // too short
  QDir(dir.path()).mkdir("sub");
  WriteReport(dir, "sub/inside.kxr");  // subfolders are not entered
  QStringList names;
  ASSERT_TRUE(ListFolderReports(dir.path(), names).ok());
  EXPECT_EQ(names, QStringList({"_x.kxr", "alpha.kxr", "B.kxr", "b.kxr", "report", "Zeta.kxr"}));

  const Status missing = ListFolderReports(dir.filePath("gone"), names);
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.reason(), "No such file or directory");
  EXPECT_TRUE(names.isEmpty());
}

TEST(FolderReportsTest, NeighbourStepsFromWhereTheNameSorts) {
  const QStringList names{"a.kxr", "c.kxr", "E.kxr"};
  struct Case {
    const char* name;
    int direction;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {"a.kxr", 1, "c.kxr"}, {"c.kxr", 1, "E.kxr"}, {"E.kxr", 1, ""},  // forward to the last, then none
           {"E.kxr", -1, "c.kxr"}, {"a.kxr", -1, ""},                     // back to the first, then none
           {"b.kxr", 1, "c.kxr"}, {"b.kxr", -1, "a.kxr"},                  // a name no longer there
           {"D.kxr", 1, "E.kxr"}, {"0.kxr", -1, ""}, {"z.kxr", 1, ""}}) {
    EXPECT_EQ(NeighbourReport(names, c.name, c.direction), QString(c.expected)) << c.name << " " << c.direction;
  }
  EXPECT_EQ(NeighbourReport({}, "a.kxr", 1), QString());
}

}  // namespace
}  // namespace pelmora
