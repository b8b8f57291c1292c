// SPDX-License-Identifier: Apache-2.0
// The text criterion: words matched in the page's text, and the lines that
// hold them; and the walk with it, reading only the head record and the
// text span of each file.
#include "archive/page_text_search.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_walker.h"
#include "support/archive_maker.h"
#include "support/report_writer.h"

namespace pelmora {
namespace {

using testing::ReportWriter;
using Bytes = std::vector<uint8_t>;

Bytes Report() {
  ReportWriter w;
  w.SetPatientName("M\x9A" "LLER, J\x99RG");
  w.AddText(40, 2750, 0x1D, "Right: ABI 0.84. Mild disease below the knee.");
  w.AddText(40, 2800, 0x1D, "Left: significant drop above the knee,");
  w.AddText(40, 2850, 0x1D, "consistent with superficial femoral \x02occlusion\x07.");
  w.AddText(1500, 2850, 0x1D, "Stra\xE1" "e");
  return w.Build();
}

PageText TextOf(const Bytes& file) {
  PageText page;
  EXPECT_EQ(ReadPageText(page, file.data(), static_cast<uint32_t>(file.size()), DataFolders{}), kStatusOk);
  return page;
}

TEST(PageTextSearch, EveryWordSomewhereCaseInsensitiveWildcardsInsideAWord) {
  const PageText page = TextOf(Report());
  const std::pair<const char*, bool> cases[] = {
      {"occlusion", true},
      {"OCCLUSION femoral", true},        // any case, any order, in two texts
      {"occlu", true},                    // inside a word
      {"occ*ion", true},
      {"f?moral", true},
      {"f?oral", false},                  // '?' is one character
      {"m\xC3\xBCller", true},            // Unicode lower-casing of the head's name (UTF-8 here)
      {"stra\xC3\x9F" "e", true},         // sharp s from code page 437
      {"drop*knee", false},               // a wildcard does not reach past a word
      {"occlusion tumour", false},        // every word must be there
      {"0.84.", true},
      {"  knee   drop  ", true},          // blanks only separate
      {"", true},
  };
  for (const auto& [criterion, want] : cases) {
    const TextPatterns patterns = MakeTextPatterns(QString::fromUtf8(criterion));
    EXPECT_EQ(MatchPageText(page, patterns, TextLines::kNone, nullptr), want) << criterion;
  }
  EXPECT_EQ(MakeTextPatterns(QStringLiteral(" a  b\tc ")).words, (std::vector<QString>{"a", "b", "c"}));
}

TEST(PageTextSearch, TheLinesThatHoldAMatchWithEachMatch) {
  const PageText page = TextOf(Report());
  const TextPatterns patterns = MakeTextPatterns(QStringLiteral("knee occl*"));
  std::vector<TextLineMatch> lines;
  ASSERT_TRUE(MatchPageText(page, patterns, TextLines::kAll, &lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, QStringLiteral("Right: ABI 0.84. Mild disease below the knee."));
  ASSERT_EQ(lines[0].matches.size(), 1u);
  EXPECT_EQ(lines[0].matches[0], (TextMatch{0, 40, 4}));  // "knee", the dot left out
  EXPECT_EQ(lines[1].matches[0], (TextMatch{0, 33, 4}));
  EXPECT_EQ(lines[2].line, 3);  // after the head line and two others
  ASSERT_EQ(lines[2].matches.size(), 1u);
  const TextMatch& m = lines[2].matches[0];
  EXPECT_EQ(m.word, 1);
  EXPECT_EQ(lines[2].text.mid(m.start, m.length), QStringLiteral("occl"));  // the shortest stretch
  // The first line alone; none for a page without the words.
  ASSERT_TRUE(MatchPageText(page, patterns, TextLines::kFirst, &lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line, 1);
  EXPECT_FALSE(MatchPageText(page, MakeTextPatterns(QStringLiteral("knee tumour")), TextLines::kAll, &lines));
  EXPECT_TRUE(lines.empty());
}

std::string Path(const QTemporaryDir& dir, const std::string& name) {
  return (std::filesystem::path(dir.path().toStdString()) / name).string();
}

std::vector<ResultRow> Walk(const QTemporaryDir& dir, const SearchCriteria& criteria, TextLines lines) {
  ArchiveWalker walker(dir.path(), criteria);
  walker.SetTextLines(lines);
  EXPECT_TRUE(walker.Start().ok());
  std::vector<ResultRow> rows;
  while (walker.SearchBatch(1000, [&](const ResultRow& row) { rows.push_back(row); })) {
  }
  return rows;
}

TEST(PageTextSearch, TheWalkCombinesTheTextWithTheHeadCriteria) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Enough files for the heads to be read ahead on several threads.
  testing::ArchiveOptions options;
  options.count = 150;
  options.fullReports = true;
  const auto entries = testing::MakeArchive(dir.path().toStdString(), options);
  testing::WriteFile(Path(dir, "a-occlusion.kxr"), Report());
  // The text items and pool after a spectral block: read on their own.
  ReportWriter far;
  far.SetPatientName("FAR, AWAY");
  far.SetSpectralBlock(Bytes(236800, 0));
  far.AddText(100, 600, 0x1C, "total occlusion of the left SFA");
  Bytes farBytes = far.Build();
  const uint32_t items = 7 + 32;
  const auto moved = static_cast<uint32_t>(farBytes.size());
  farBytes.insert(farBytes.end(), farBytes.begin() + 4869, farBytes.begin() + 4869 + items);
  std::fill(farBytes.begin() + 4869, farBytes.begin() + 4869 + items, 0);
  ReportWriter::PutU32(farBytes, 4851, moved);
  ReportWriter::PutU32(farBytes, 4857, moved + items);
  testing::WriteFile(Path(dir, "b-far.kxr"), farBytes);
  // Cut short in the pool, and a file that only has a head's first bytes.
  Bytes cut = Report();
  cut.resize(cut.size() - 20);
  testing::WriteFile(Path(dir, "c-cut.kxr"), cut);
  Bytes stub = Report();
  stub.resize(200);
  testing::WriteFile(Path(dir, "d-stub.kxr"), stub);

  const std::vector<ResultRow> text = Walk(dir, {"", "", "", "occlusion"}, TextLines::kFirst);
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].file, QStringLiteral("a-occlusion.kxr"));
  EXPECT_EQ(text[0].textLine.toStdString(), "consistent with superficial femoral occlusion.          Stra\u00DFe");
  EXPECT_TRUE(text[0].textLines.empty());
  EXPECT_EQ(text[1].file, QStringLiteral("b-far.kxr"));
  EXPECT_EQ(text[1].textLine, QStringLiteral("total occlusion of the left SFA"));
  // With a head criterion: both must hold.
  EXPECT_EQ(Walk(dir, {"far", "", "", "occlusion"}, TextLines::kFirst).size(), 1u);
  EXPECT_EQ(Walk(dir, {"far", "", "", "knee"}, TextLines::kFirst).size(), 0u);
  // Every generated report has the name in its head and in its findings
  // line; every line with its matches when asked.
  const std::string someone = entries[7].name;
  const std::vector<ResultRow> all =
      Walk(dir, {"", "", "", QString::fromStdString("findings " + someone.substr(0, someone.find_first_of(", ")))},
           TextLines::kAll);
  ASSERT_FALSE(all.empty());
  for (const ResultRow& r : all) {
    ASSERT_EQ(r.textLines.size(), 2u) << r.file.toStdString();
    EXPECT_EQ(r.textLines[0].text, r.textLine);
    EXPECT_EQ(r.textLines[0].line, 0);
    EXPECT_EQ(r.textLines[1].matches.size(), 2u);
    EXPECT_TRUE(r.textLines[1].text.startsWith(QStringLiteral("Findings: ")));
  }
  // The cut report still has the texts before the cut.
  EXPECT_EQ(Walk(dir, {"", "", "", "disease"}, TextLines::kFirst).size(), 2u);
}

}  // namespace
}  // namespace pelmora
