// SPDX-License-Identifier: Apache-2.0
#include "page/page_text_files.h"

#include <cstdio>

namespace pelmora::page {

namespace {

const char* KindName(PageTextKind kind) {
  switch (kind) {
    case PageTextKind::kHeadText: return "head";
    case PageTextKind::kCaption: return "caption";
    case PageTextKind::kLabel: return "label";
    case PageTextKind::kTextItem: break;
  }
  return "item";
}

// The length of the UTF-8 sequence at s[i], 0 when it is not one.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  uint32_t c = n == 1 ? b : b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto f = static_cast<unsigned char>(s[i + k]);
    if ((f & 0xC0) != 0x80) return 0;
    c = c << 6 | (f & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  return n;
}

void Append(std::string& out, const char* key, int value, bool comma = true) {
  out += '"';
  out += key;
  out += "\":";
  out += std::to_string(value);
  if (comma) out += ',';
}

void Append(std::string& out, const char* key, bool value) {
  out += '"';
  out += key;
  out += value ? "\":true," : "\":false,";
}

}  // namespace

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8Length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    const char c = s[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (n == 1 && static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.append(s, i, n);
    }
    i += n;
  }
  out += '"';
  return out;
}

std::string PageTextPlain(const PageText& text) { return PageTextUtf8(text); }

std::string PageTextJson(const PageText& text, const std::string& report) {
  std::string out = "{\"version\":" + std::to_string(kPageTextJsonVersion) + ",\"report\":" + JsonString(report) +
                    ",\"page\":{\"width\":2400,\"height\":3150,\"dpi\":300},\n\"texts\":[";
  for (size_t i = 0; i < text.texts.size(); ++i) {
    const PageTextItem& t = text.texts[i];
    const std::u32string_view chars = TextChars(text, t);
    out += i ? ",\n{" : "\n{";
    out += "\"kind\":\"";
    out += KindName(t.kind);
    out += "\",";
    Append(out, "x", t.x);
    Append(out, "y", t.top);
    Append(out, "width", t.width);
    Append(out, "height", t.height);
    Append(out, "charX", t.charX);
    Append(out, "advance", t.advance);
    Append(out, "face", t.face);
    Append(out, "bold", t.bold);
    Append(out, "underline", t.underline);
    Append(out, "line", static_cast<int>(t.line));
    out += "\"text\":" + JsonString(ToUtf8(chars)) + ",\"runs\":[";
    const auto runs = TextRuns(text, t);
    for (size_t r = 0; r < runs.size(); ++r) {
      out += r ? ",{" : "{";
      Append(out, "start", static_cast<int>(runs[r].first));
      Append(out, "length", static_cast<int>(runs[r].count));
      Append(out, "colour", runs[r].colour);
      out += "\"text\":" + JsonString(ToUtf8(chars.substr(runs[r].first, runs[r].count))) + "}";
    }
    out += "]}";
  }
  out += "],\n\"lines\":[";
  for (size_t l = 0; l < text.lines.size(); ++l) {
    const PageTextLine& line = text.lines[l];
    out += l ? ",\n{" : "\n{";
    Append(out, "top", line.top);
    Append(out, "bottom", line.bottom);
    Append(out, "firstText", static_cast<int>(line.firstText));
    Append(out, "textCount", static_cast<int>(line.textCount));
    out += "\"text\":" +
           JsonString(ToUtf8(std::u32string_view(text.reading).substr(line.readingOffset, line.readingLength))) + "}";
  }
  out += "]}\n";
  return out;
}

}  // namespace pelmora::page
