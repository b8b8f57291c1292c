// SPDX-License-Identifier: Apache-2.0
#include "archive/head_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "archive/wildcard.h"
#include "pelmora/render.h"
#include "support/report_writer.h"

namespace pelmora {
namespace {

// Whether the renderer's SanitizeText is the real one: cases that rely on the
// clean-up are skipped, not failed, in a build that still has the stand-in.
bool RendererCleansTexts() {
  // The probe has no NUL, so a real clean-up must both blank the tab and give up the last byte;
  // either one missing counts as no clean-up.
  uint8_t probe[3] = {'a', 9, 'b'};
  SanitizeText(probe, 3);
  return probe[1] == ' ' && probe[2] == 0;
}

std::vector<uint8_t> Head(const std::string& name, const std::string& id, const std::string& date) {
  testing::ReportWriter writer;
  writer.SetPatientName(name);
  writer.SetPatientId(id);
  writer.SetExamDate(date);
  // The writer's head is cut to the bytes a search reads. The fields are still uncleaned here.
  return std::vector<uint8_t>(writer.head().begin(), writer.head().begin() + kHeadBytes);
}

// The head is taken by value because the clean-up writes into it; the caller's bytes stay as
// built.
bool Matches(std::vector<uint8_t> head, const SearchCriteria& criteria) {
  CleanHeadTexts(head.data());
  return MatchHead(ReadHeadTexts(head.data()), MakePatterns(criteria));
}

TEST(HeadMatchTest, MatchesNameIdAndDateLikeTheCriteriaSay) {
  const std::string date = "11/12/2001 12:00 AM";
  // The 30-byte name is 29 times x and a Q: the clean-up puts a NUL over the Q, so "xq" is not
  // found while "xxx" is. In the date wildcard the backslash keeps two question marks and a slash
  // from forming a trigraph, and "\x8E" is a literal of its own because the d after it would be
  // read as another hex digit.
  const struct {
    const char* what;
    std::string name, id, date;
    SearchCriteria criteria;
    bool match;
    bool needsCleanUp;  // relies on the renderer's text clean-up
  } cases[] = {
      {"empty criteria match everything", "Smith, John", "123-45-6789", date, {"", "", ""}, true, false},
      {"empty criteria, empty fields", "", "", "", {"", "", ""}, true, false},
      {"inside the field", "Smith, John", "", date, {"smith", "", ""}, true, false},
      {"inside the field", "John Smithers", "", date, {"smith", "", ""}, true, false},
      {"capitals typed", "Smith, John", "", date, {"SMITH", "", ""}, true, false},
      {"capitals typed", "John Smithers", "", date, {"SMITH", "", ""}, true, false},
      {"not there", "John Doe", "", date, {"smith", "", ""}, false, false},
      {"'?' alone is absorbed", "", "", "", {"?", "?", "?"}, true, false},
      {"'?mith' needs nothing before mith", "Mithers", "", date, {"?mith", "", ""}, true, false},
      {"'s?ith'", "Smith", "", date, {"s?ith", "", ""}, true, false},
      {"'s?ith'", "Sxith", "", date, {"s?ith", "", ""}, true, false},
      {"'s?ith'", "Sith", "", date, {"s?ith", "", ""}, false, false},
      {"leading blank", "John Smith", "", date, {" smith", "", ""}, true, false},
      {"leading blank", "Smith, John", "", date, {" smith", "", ""}, false, false},
      {"year", "Smith", "", date, {"", "", "2001"}, true, false},
      {"other date form", "Smith", "", date, {"", "", "11-12-2001"}, false, false},
      {"date wildcard", "Smith", "", date, {"", "", "11/?\?/2001*am"}, true, false},
      {"ID", "Smith", "123-45-6789", date, {"", "45-67", ""}, true, false},
      {"all three must match", "Smith", "123-45-6789", date, {"smith", "999", "2001"}, false, false},
      {"30-byte name keeps 29", std::string(29, 'x') + "Q", "", date, {"xq", "", ""}, false, true},
      {"30-byte name keeps 29", std::string(29, 'x') + "Q", "", date, {"xxx", "", ""}, true, true},
      {"tab is a blank", "John\tSmith", "", date, {"john smith", "", ""}, true, true},
      {"colour code stays", "S\x02mith", "", date, {"smith", "", ""}, false, false},
      {"colour code stays", "S\x02mith", "", date, {"s?mith", "", ""}, true, false},
      {"code page 437 letters", "M\x94ller, J\x81rgen", "", date, {"MÖLLER", "", ""}, true, false},
      {"code page 437 capitals", "\x90mile \x8E" "dler", "", date, {"émile ä", "", ""}, true, false},
  };
  const bool cleans = RendererCleansTexts();
  int skipped = 0;
  for (const auto& c : cases) {
    // Skipped cases are only counted here, so the cases that need no clean-up still run.
    if (c.needsCleanUp && !cleans) {
      ++skipped;
      continue;
    }
    EXPECT_EQ(Matches(Head(c.name, c.id, c.date), c.criteria), c.match)
        << c.what << ": name '" << c.name << "' criteria '" << c.criteria.name.toStdString() << "' '"
        << c.criteria.id.toStdString() << "' '" << c.criteria.date.toStdString() << "'";
  }
  // This comes after the loop because it leaves the test at once.
  if (skipped) GTEST_SKIP() << skipped << " cases need the renderer's SanitizeText";
}

TEST(HeadTextsTest, ShownTextsAreCleanedAndConvertedButKeepTheirCase) {
  std::vector<uint8_t> head = Head("M\x94ller,\tJ\x81rgen", "AB-12", "03/04/1999 01:30 PM");
  CleanHeadTexts(head.data());
  const HeadTexts texts = ReadHeadTexts(head.data());
  // Only the name holds a tab, so only its expected text depends on the clean-up.
  if (RendererCleansTexts()) {
    EXPECT_EQ(texts.name, QString::fromUtf8("Möller, Jürgen"));
  }
  EXPECT_EQ(texts.id, "AB-12");
  EXPECT_EQ(texts.date, "03/04/1999 01:30 PM");
}

// HeadTextsOf cleans a copy: the caller's bytes stay as read; too few bytes
// give no texts. HeadTextUtf8 drops the colour codes and the outer blanks.
TEST(HeadTextsTest, TextsOfABlockAndTheirWrittenForm) {
  const std::vector<uint8_t> head = Head(" M\x94ller\x02 ", "AB-12", "03/04/1999 01:30 PM");
  const std::vector<uint8_t> before = head;
  const HeadTexts texts = HeadTextsOf(head.data(), head.size());
  EXPECT_EQ(head, before);
  EXPECT_EQ(texts.name, QString::fromUtf8(" Möller\x02 "));
  EXPECT_EQ(texts.id, "AB-12");
  EXPECT_EQ(HeadTextUtf8(texts.name), "M\xc3\xb6ller");
  EXPECT_EQ(HeadTextUtf8(texts.date), "03/04/1999 01:30 PM");
  const HeadTexts none = HeadTextsOf(head.data(), head.size() - 1);
  EXPECT_TRUE(none.name.isEmpty() && none.id.isEmpty() && none.date.isEmpty());
}

// The UTF-8 form made without Qt is the one made through QString, for every
// byte at the start, inside and at the end of a field (blanks, the no-break
// space of byte 255 and colour codes trimmed or dropped alike).
TEST(HeadTextsTest, Utf8WithoutQtIsTheUtf8ThroughQString) {
  for (int b = 1; b < 256; ++b) {
    for (const std::string& name : {std::string(1, char(b)) + "Ab", "A" + std::string(1, char(b)) + "b",
                                    "Ab" + std::string(1, char(b)), std::string(3, char(b))}) {
      const std::vector<uint8_t> head = Head(name, std::string(30, char(b)), " " + std::string(1, char(b)));
      const HeadTexts texts = HeadTextsOf(head.data(), head.size());
      const HeadFieldsUtf8 utf8 = HeadFieldsUtf8Of(head.data(), head.size());
      ASSERT_EQ(utf8.name, HeadTextUtf8(texts.name)) << "byte " << b;
      ASSERT_EQ(utf8.id, HeadTextUtf8(texts.id)) << "byte " << b;
      ASSERT_EQ(utf8.date, HeadTextUtf8(texts.date)) << "byte " << b;
    }
  }
  const std::vector<uint8_t> head = Head(" M\x94ller\x02 ", "AB-12", "03/04/1999 01:30 PM");
  EXPECT_EQ(HeadFieldsUtf8Of(head.data(), head.size()).name, "M\xc3\xb6ller");
  EXPECT_TRUE(HeadFieldsUtf8Of(head.data(), head.size() - 1).name.empty());
}

TEST(HeadTextsTest, FieldsAreReadWithinTheirSizeOnly) {
  // Every byte non-zero: a field never reads into the next one.
  std::vector<uint8_t> head(kHeadBytes, 'z');
  // The letters mark where the ID and date fields start, so a wrong offset shows in the first
  // character. The sizes follow from the expected texts: 1 + 29 is 30 for the ID and 1 + 21 is 22
  // for the date.
  head[kPatientIdOffset] = 'I';
  head[kExamDateOffset] = 'D';
  const HeadTexts texts = ReadHeadTexts(head.data());
  EXPECT_EQ(texts.name.size(), 30);
  EXPECT_EQ(texts.id, "I" + QString(29, 'z'));
  EXPECT_EQ(texts.date, "D" + QString(21, 'z'));
}

TEST(HeadTextsTest, CodePage437MapsToDistinctCharacters) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) seen.insert(Cp437ToUnicode(uint8_t(b)));
  // 256 distinct results mean that no two bytes become the same character, so a mistyped table
  // entry that repeats another is caught.
  EXPECT_EQ(seen.size(), 256u);
  const struct {
    uint8_t byte;
    char32_t unicode;
  } samples[] = {{2, 2}, {'A', 'A'}, {0x80, 0xC7}, {0x94, 0xF6}, {0x9E, 0x20A7}, {0xB3, 0x2502},
                 {0xE1, 0xDF}, {0xE4, 0x3A3}, {0xFE, 0x25A0}, {0xFF, 0xA0}};
  for (const auto& s : samples) EXPECT_EQ(Cp437ToUnicode(s.byte), s.unicode) << int(s.byte);
}

// A head of zeros with the three fields' bytes written raw: no clean-up, so
// that NULs and every code page byte stay as given.
std::vector<uint8_t> RawHead(const std::string& name, const std::string& id = "", const std::string& date = "") {
  std::vector<uint8_t> head(kHeadBytes, 0);
  std::copy_n(name.begin(), std::min<size_t>(name.size(), kPatientNameSize), head.begin() + kPatientNameOffset);
  std::copy_n(id.begin(), std::min<size_t>(id.size(), kPatientIdSize), head.begin() + kPatientIdOffset);
  std::copy_n(date.begin(), std::min<size_t>(date.size(), kExamDateSize), head.begin() + kExamDateOffset);
  return head;
}

// The general matcher alone on the three lowered texts.
bool GeneralMatch(const std::vector<uint8_t>& head, const SearchPatterns& patterns) {
  const HeadTexts texts = ReadHeadTexts(head.data());
  return GeneralWildcardMatch(ToCodePoints(texts.name.toLower()), patterns.name.pattern) &&
         GeneralWildcardMatch(ToCodePoints(texts.id.toLower()), patterns.id.pattern) &&
         GeneralWildcardMatch(ToCodePoints(texts.date.toLower()), patterns.date.pattern);
}

// MatchHeadFields searches "*run*" patterns in the fields' bytes folded by
// case; it must answer as the general matcher does on the converted texts.
TEST(HeadMatchTest, FieldSearchInBytesAnswersAsTheTexts) {
  const struct {
    std::string name;
    QString criterion;
    bool match;
  } cases[] = {
      {"Smith", "", true},
      {"", "", true},
      {"", "a", false},
      {"Smit", "smith", false},  // the run longer than the field
      {"John Smith", "SMITH", true},  // at the end
      {"Smith", "smith", true},
      {"aaab", "aab", true},  // repeated prefixes
      {"aab", "aaab", false},
      {"aabab", "abab", true},
      {std::string("Smi\0th", 6), "smith", false},  // the field ends at its NUL
      {std::string("Smi\0th", 6), "th", false},
      {std::string("\0Smith", 6), "s", false},
      {std::string(30, 'x'), std::string(30, 'x').c_str(), true},  // fills the field, no NUL
      {std::string(30, 'x'), std::string(31, 'x').c_str(), false},
      {std::string(30, 'x') + "Q", "xq", false},  // the ID's first byte is no part of the name
      {"M\x94ller", QString::fromUtf8("MÖLLER"), true},
      {"\x8E" "dler", QString::fromUtf8("ädler"), true},  // Ä and ä fold together
      {"\x84" "dler", QString::fromUtf8("Ädler"), true},
      {"\xE4", QString::fromUtf8("σ"), true},  // capital sigma lowers to the small one
      {"\xE5", QString::fromUtf8("Σ"), true},
      {"\xE2", QString::fromUtf8("γ"), true},  // capital gamma, whose small form is not in the page
      {"\xE1", QString::fromUtf8("ẞ"), true},  // capital sharp s lowers to the byte's ß
      {"\xE1", "ss", false},
      {"Smith", QString::fromUtf8("€"), false},  // no byte lowers to it
      {"Smith", "*smith", true},
      {"Smith", "**", true},
      {"Smith", "s?ith", true},
      {"Smith", "s*h", true},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> head = RawHead(c.name);
    const SearchPatterns patterns = MakePatterns({c.criterion, "", "", ""});
    EXPECT_EQ(MatchHeadFields(head.data(), patterns), c.match) << "criterion '" << c.criterion.toStdString() << "'";
    EXPECT_EQ(GeneralMatch(head, patterns), c.match) << "criterion '" << c.criterion.toStdString() << "'";
  }
  EXPECT_TRUE(MakeFieldPattern("smith").bytewise);
  EXPECT_FALSE(MakeFieldPattern("s?ith").bytewise);
}

// Every byte, in capitals and in small letters, typed as a criterion against
// fields that hold it at the start, inside and at the end, in both cases: the
// byte search folds case as the texts' lower-casing does.
TEST(HeadMatchTest, FieldSearchFoldsEveryByteAsTheTexts) {
  int matched = 0;
  for (int b = 1; b < 256; ++b) {
    const QString one = QChar(char16_t(Cp437ToUnicode(uint8_t(b))));
    for (const QString& criterion : {one.toUpper(), one.toLower(), one + "b", "b" + one.toUpper()}) {
      const SearchPatterns patterns = MakePatterns({criterion, criterion, criterion, ""});
      for (int f = 1; f < 256; ++f) {
        const std::string field = std::string(1, char(f)) + "b" + std::string(1, char(f));
        const std::vector<uint8_t> head = RawHead(field, field, field);
        const bool fast = MatchHeadFields(head.data(), patterns);
        ASSERT_EQ(fast, GeneralMatch(head, patterns)) << "byte " << b << " field byte " << f;
        matched += fast;
      }
    }
  }
  EXPECT_GT(matched, 4 * 255);  // each byte finds itself at least, capitals their small forms too
}

TEST(FileCheckTest, NeedsAllBytesAndBothSignatureBytes) {
  // The other bytes are zero, as the check looks only at the count and the first two.
  uint8_t head[kHeadBytes] = {0xFE, 1};
  EXPECT_TRUE(PassesFileCheck(head, kHeadBytes));
  EXPECT_FALSE(PassesFileCheck(head, kHeadBytes - 1));
  EXPECT_FALSE(PassesFileCheck(head, -1));  // a failed read
  // Each byte is wrong once while the other is right, so neither test can hide behind the other.
  head[1] = 2;
  EXPECT_FALSE(PassesFileCheck(head, kHeadBytes));
  head[0] = 0xFF;
  head[1] = 1;
  EXPECT_FALSE(PassesFileCheck(head, kHeadBytes));
}

}  // namespace
}  // namespace pelmora
