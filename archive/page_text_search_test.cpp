// SPDX-License-Identifier: Apache-2.0
// The text criterion: words matched in the page's text, and the lines that
// hold them; and the walk with it, reading only the head record and the
// text span of each file; and the prefilter that turns pages away by the
// strings their texts are drawn from.
#include "archive/page_text_search.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_walker.h"
#include "support/archive_maker.h"
#include "support/random.h"
#include "support/report_writer.h"

namespace pelmora {
namespace {

using testing::LabelSlot;
using testing::ReportWriter;
using testing::TraceSlot;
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
  // Plain words: the first line where one of them is, whichever comes first.
  for (const char* words : {"occlusion knee", "femoral knee mild", "drop occlusion"}) {
    ASSERT_TRUE(MatchPageText(page, MakeTextPatterns(QString::fromLatin1(words)), TextLines::kFirst, &lines));
    ASSERT_EQ(lines.size(), 1u) << words;
    EXPECT_EQ(lines[0].line, std::string(words) == "drop occlusion" ? 2 : 1) << words;
  }
  EXPECT_FALSE(MatchPageText(page, MakeTextPatterns(QStringLiteral("knee tumour")), TextLines::kAll, &lines));
  EXPECT_TRUE(lines.empty());
}

// A report whose text items and pool lie after a spectral block.
Bytes FarReport() {
  ReportWriter far;
  far.SetPatientName("FAR, AWAY");
  far.SetSpectralBlock(Bytes(236800, 0));
  far.AddText(100, 600, 0x1C, "total occlusion of the left SFA");
  Bytes bytes = far.Build();
  const uint32_t items = 7 + 32;
  const auto moved = static_cast<uint32_t>(bytes.size());
  bytes.insert(bytes.end(), bytes.begin() + 4869, bytes.begin() + 4869 + items);
  std::fill(bytes.begin() + 4869, bytes.begin() + 4869 + items, 0);
  ReportWriter::PutU32(bytes, 4851, moved);
  ReportWriter::PutU32(bytes, 4857, moved + items);
  return bytes;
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
  testing::WriteFile(Path(dir, "b-far.kxr"), FarReport());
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

// Whether the prefilter lets the page of file through, and whether its
// text matches (from the whole file).
struct Verdict {
  bool may, match;
};
Verdict Judge(const Bytes& file, const QString& criterion) {
  const TextPatterns patterns = MakeTextPatterns(criterion);
  const auto size = static_cast<uint32_t>(file.size());
  PageTextSources sources;
  FileSpan span{};
  bool may = DecodePageTextHead(sources, file.data(), kHeaderSize, size, span) == kStatusOk &&
             ReadPageTextSources(sources, span.size ? file.data() + span.offset : nullptr, span.size) == kStatusOk &&
             TextPrefilter(patterns).MayMatch(sources.bytes);
  PageText page;
  const bool match = ReadPageText(page, file.data(), size, DataFolders{}) == kStatusOk &&
                     MatchPageText(page, patterns, TextLines::kNone, nullptr);
  return {may, match};
}

// Reports whose page text joins, cuts or hides words.
std::vector<std::pair<std::string, Bytes>> TrickyReports() {
  std::vector<std::pair<std::string, Bytes>> reports;
  const auto add = [&](const std::string& name, const ReportWriter& w) { reports.emplace_back(name, w.Build()); };
  ReportWriter split;  // two texts that touch (face 0: 30 pixels a character), made right one first
  split.AddText(220, 500, 0x1C, "usion");
  split.AddText(100, 500, 0x1C, "OCCL");
  add("split in two", split);
  ReportWriter three;  // a label, a text item and a trace caption that touch
  three.SetLabel(0, LabelSlot{100, 500, 0x02, "oc"});  // keeps its x: columns 100 to 159
  three.AddText(160, 500, 0x1C, "cl");
  TraceSlot trace;
  trace.x = 220;
  trace.y = static_cast<int16_t>(500 - 478);  // its first caption 478 rows below it
  trace.caption1 = three.AddCaption("usion of the SFA");
  trace.caption2 = three.AddCaption("");
  three.SetTrace(0, trace);
  add("split in three", three);
  ReportWriter gap;  // one pixel apart: a blank between
  gap.AddText(100, 500, 0x1C, "occl");
  gap.AddText(221, 500, 0x1C, "usion");
  add("apart", gap);
  ReportWriter hidden;
  hidden.SetLabel(0, LabelSlot{500, 1000, 0x04, "knee"});
  hidden.AddText(100, 500, 0x1C, "below the kn");
  add("hidden label", hidden);
  ReportWriter edge;  // "occlusion" cut to "occ" by the right edge, "sion" by the left
  edge.AddText(2310, 500, 0x1C, "occlusion");
  edge.AddText(-150, 600, 0x1C, "occlusion");
  add("page edges", edge);
  ReportWriter codes;  // colour codes inside a word, blanks made of control bytes
  codes.AddText(100, 500, 0x1C, "occ\x03lu\x02sion");
  codes.AddText(100, 600, 0x1C, "fem\x09oral");
  add("codes", codes);
  ReportWriter cp437;
  cp437.SetPatientName("M\x9A" "LLER, J\x99RG");
  cp437.AddText(100, 500, 0x1C, "Stra\xE1" "e \x8E" "rger");
  add("code page 437", cp437);
  ReportWriter offsets;  // a text item that starts inside another's string
  offsets.AddText(100, 500, 0x1C, "xxocclusion");
  offsets.AddTextAtOffset(100, 600, 0x1C, 5);
  add("offsets", offsets);
  ReportWriter refused;
  refused.AddText(100, 500, 0x1C, "occlusion");
  Bytes bytes = refused.Build();
  bytes[1] = 9;
  reports.emplace_back("refused", bytes);
  reports.emplace_back("far", FarReport());
  return reports;
}

TEST(TextPrefilter, NeverTurnsAwayAPageThatMatches) {
  const char* criteria[] = {
      "occlusion", "OCCLUSION", "occ*sion", "o?clusion", "occl", "usion", "clusi", "occlusion sfa",
      "knee",      "kn",        "sion",     "occ",       "femoral", "fem", "oral", "m\xC3\xBCller",
      "stra\xC3\x9F" "e",     "\xC3\xA4rger", "*", "?", "o*", "tumour", "\xE6\x97\xA5", "s", "e"};
  int turnedAway = 0;
  for (const auto& [name, file] : TrickyReports()) {
    for (const char* criterion : criteria) {
      const Verdict v = Judge(file, QString::fromUtf8(criterion));
      EXPECT_TRUE(v.may || !v.match) << name << " / " << criterion;
      turnedAway += !v.may;
    }
  }
  EXPECT_GT(turnedAway, 100);
  // What each tricky page gives, for a few of them.
  const auto matches = [](const std::string& report, const char* criterion) {
    for (const auto& [name, file] : TrickyReports()) {
      if (name == report) return Judge(file, QString::fromUtf8(criterion)).match;
    }
    return false;
  };
  EXPECT_TRUE(matches("split in two", "occlusion"));
  EXPECT_TRUE(matches("split in three", "occlusion"));
  EXPECT_FALSE(matches("apart", "occlusion"));
  EXPECT_FALSE(matches("hidden label", "knee"));
  EXPECT_FALSE(matches("page edges", "occlusion"));
  EXPECT_TRUE(matches("page edges", "occ"));
  EXPECT_TRUE(matches("codes", "occlusion"));
  EXPECT_FALSE(matches("codes", "femoral"));
  EXPECT_TRUE(matches("offsets", "occlusion"));
}

// Pages of short texts from a small alphabet, many of them touching, and
// words from it: the prefilter lets through every page that matches.
TEST(TextPrefilter, NeverTurnsAwayAMatchOnRandomPages) {
  testing::Random random(11);
  const auto word = [&](int most) {
    std::string w;
    for (int n = 1 + random.Below(most); n > 0; --n) w.push_back("abAB\x02"[random.Below(5)]);
    return w;
  };
  int matched = 0, turnedAway = 0;
  for (int page = 0; page < 200; ++page) {
    ReportWriter w;
    for (int t = 0, texts = 1 + random.Below(8); t < texts; ++t) {
      const int16_t x = static_cast<int16_t>(30 * random.Below(12) + (random.Below(6) == 0 ? 1 : 0));
      w.AddText(x, static_cast<int16_t>(500 + 50 * random.Below(2)), 0x1C, word(4));
    }
    if (random.Below(2)) w.SetLabel(0, LabelSlot{static_cast<int16_t>(30 * random.Below(12)), 500, 0x02, word(3)});
    const Bytes file = w.Build();
    for (int c = 0; c < 20; ++c) {
      std::string criterion;
      for (int n = 2 + random.Below(5); n > 0; --n) criterion.push_back("abAB*?"[random.Below(random.Below(3) ? 4 : 6)]);
      const Verdict v = Judge(file, QString::fromLatin1(criterion.c_str()));
      ASSERT_TRUE(v.may || !v.match) << page << " / " << criterion;
      matched += v.match;
      turnedAway += !v.may;
    }
  }
  EXPECT_GT(matched, 200);
  EXPECT_GT(turnedAway, 200);
}

// The walk with the prefilter finds what the page texts hold.
TEST(TextPrefilter, TheWalkFindsWhatThePagesHold) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto reports = TrickyReports();
  for (const auto& [name, file] : reports) testing::WriteFile(Path(dir, name + ".kxr"), file);
  for (const char* criterion : {"occlusion", "occ", "knee", "kn", "femoral", "stra\xC3\x9F" "e occl", "o*n"}) {
    std::vector<QString> want;
    for (const auto& [name, file] : reports) {
      if (Judge(file, QString::fromUtf8(criterion)).match) want.push_back(QString::fromStdString(name + ".kxr"));
    }
    std::sort(want.begin(), want.end(), [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    std::vector<QString> got;
    for (const ResultRow& row : Walk(dir, {"", "", "", QString::fromUtf8(criterion)}, TextLines::kFirst))
      got.push_back(row.file);
    EXPECT_EQ(got, want) << criterion;
  }
}

}  // namespace
}  // namespace pelmora
