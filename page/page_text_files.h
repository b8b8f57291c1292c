// SPDX-License-Identifier: Apache-2.0
// The page's text as files: plain UTF-8 in reading order, and JSON with
// every text's rectangle, face, flags, kind and colour runs (the schema is
// in docs/page-text.md; its version is kPageTextJsonVersion).
#pragma once
#include <string>

#include "pelmora/render.h"

namespace pelmora::page {

constexpr int kPageTextJsonVersion = 1;

// The page's text in reading order, a line break after each line.
std::string PageTextPlain(const PageText& text);
// The JSON document of the page's text; report is the file it came from,
// as given (it goes into the document as UTF-8 when it is, else with
// U+FFFD for each byte that is not).
std::string PageTextJson(const PageText& text, const std::string& report);
// A JSON string literal of UTF-8 text, quotes included; bytes that are not
// UTF-8 become U+FFFD.
std::string JsonString(std::string_view utf8);

}  // namespace pelmora::page
