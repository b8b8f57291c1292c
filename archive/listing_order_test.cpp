// SPDX-License-Identifier: Apache-2.0
#include "archive/listing_order.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "archive/archive_walker.h"
#include "archive/local_name.h"
#include "support/archive_maker.h"

namespace pelmora {
namespace {

// The walk's own order, for ASCII folders (its fast path), for folders with
// other names, and for names that differ only in case.
TEST(ListingLessTest, SortsAsTheWalkListsAFolder) {
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"b.kxr", "A.kxr", "c10", "C2", "_x", "Zed", "0001.kxr", "aa", "a", "AA", "Aa"},
        std::vector<std::string>{"b.kxr", "\xc3\x84rzte.kxr", "a.kxr", "\xc3\xb6", "Z", "\xc3\x96", "caf\xe9"}}) {
    QTemporaryDir dir;
    for (const std::string& n : names) {
      testing::WriteFile(dir.path().toStdString() + "/" + n,
                         testing::ReportBytes({n, "Smith", "1", "11/12/2001 12:00 AM"}, false));
    }
    ArchiveWalker walker(dir.path(), {});
    ASSERT_TRUE(walker.Start().ok());
    std::vector<std::string> walked;
    while (walker.SearchBatch(100, [&](const ResultRow& r) { walked.push_back(EncodeLocalName(r.file).toStdString()); })) {
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return ListingLess(a, b); });
    EXPECT_EQ(sorted, walked);
  }
}

}  // namespace
}  // namespace pelmora
