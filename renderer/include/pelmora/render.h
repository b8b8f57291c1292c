// SPDX-License-Identifier: Apache-2.0
// The renderer's public face: a report file's bytes in, one page raster out.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

constexpr int kPageWidth = 2400;   // pixels a row, 8 inches at 300 dpi
constexpr int kPageHeight = 3150;  // rows, 10.5 inches at 300 dpi
constexpr int kDotsPerInch = 300;
constexpr uint32_t kHeaderSize = 4869;  // the fixed head record
constexpr uint32_t kColourRowBytes = 2400;
constexpr uint32_t kGreyRowBytes = 1200;
constexpr uint32_t kColourRasterBytes = kColourRowBytes * kPageHeight;  // 7 560 000
constexpr uint32_t kGreyRasterBytes = kGreyRowBytes * kPageHeight;      // 3 780 000

// RenderPage statuses.
constexpr int16_t kStatusOk = 0;
constexpr int16_t kStatusTooShort = 3;  // fewer than 4869 bytes
constexpr int16_t kStatusInvalid = 104; // refused by the decoder

// Head record fields read by the archive search (offset, size).
constexpr uint32_t kPatientNameOffset = 32, kPatientNameSize = 30;
constexpr uint32_t kPatientIdOffset = 62, kPatientIdSize = 30;
constexpr uint32_t kExamDateOffset = 92, kExamDateSize = 22;
constexpr uint8_t kSignature = 0xFE;
constexpr uint8_t kVersion = 1;

// Folders searched for fonts and pictures before the built-in copies.
// An empty string skips that source.
struct DataFolders {
  std::string graphic;  // searched first
  std::string program;  // the program's own folder, searched second
};

// The graphic folder of this platform and the running executable's folder.
DataFolders DefaultDataFolders();
// The running executable's folder with its closing separator; empty when
// the system does not tell.
std::string ExecutableFolder();

// Renders the report in fileBytes into raster: the pixel memory of a
// bottom-up 2400 x 3150 bitmap, 8 bits a pixel (7 560 000 bytes) when
// eightBit is not 0, else 4 bits a pixel (3 780 000 bytes). Returns
// kStatusOk, kStatusTooShort or kStatusInvalid; on the latter two the raster
// is left untouched. Safe to call on several threads at once.
int16_t RenderPage(uint8_t* raster, const uint8_t* fileBytes, uint32_t fileSize, int eightBit);
int16_t RenderPage(uint8_t* raster, const uint8_t* fileBytes, uint32_t fileSize, int eightBit,
                   const DataFolders& folders);

// ---- The page's text ------------------------------------------------------
// Every text that the page of a report draws, as the composition of
// RenderPage places it, computed without rendering a row.

// What a text is on the page.
enum class PageTextKind : uint8_t {
  kHeadText = 0,  // the header block: the patient captions and values, the two columns
  kCaption = 1,   // a trace caption
  kLabel = 2,     // a value label
  kTextItem = 3,  // a text item of the report
};

// Characters of one text drawn in one ink: colour code 0 to 7 (the text's
// flags give the first, the codes inside the text the others).
struct PageTextRun {
  uint32_t first;  // index into the text's characters
  uint32_t count;
  uint8_t colour;
};

// One text as the page shows it. Its characters are those the page draws:
// characters wholly left of column 0, and those from where the pen stops at
// the right edge (column 2399) on, are cut. Character i fills the cell of
// columns charX + i * advance to charX + (i + 1) * advance - 1 and rows
// top to top + height - 1.
struct PageTextItem {
  PageTextKind kind;
  int16_t x, top, width, height;  // the page rectangle the cells cover, cut to the page
  int16_t charX;                  // left edge of the first cell; less than one advance left of 0 at most
  uint8_t flags;                  // text flags as drawn (face, colour code, bold, underline)
  uint8_t face;                   // 0 to 3
  uint8_t advance;                // 30, 25 or 18 pixels
  bool bold, underline;
  uint32_t firstChar, charCount;  // its characters: PageText::chars and ::codes from firstChar
  uint32_t firstRun, runCount;    // its runs: PageText::runs from firstRun
  uint32_t line;                  // index into PageText::lines
  uint32_t readingOffset;         // where its characters begin in PageText::reading
};

// Texts whose rows overlap by more than half of the lower one's rows.
struct PageTextLine {
  uint32_t firstText, textCount;  // texts, left to right
  int16_t top, bottom;            // first and last row its texts cover
  uint32_t readingOffset, readingLength;  // the line in PageText::reading, without its line break
};

// What ReadPageText keeps between its calls on one PageText (the glyph row
// summaries of the built-in fonts). A copy starts empty.
struct PageTextWork;
class PageTextScratch {
 public:
  PageTextScratch();
  ~PageTextScratch();
  PageTextScratch(const PageTextScratch&);
  PageTextScratch& operator=(const PageTextScratch&);
  PageTextWork& work();

 private:
  std::unique_ptr<PageTextWork> work_;
};

// The page's text in reading order. One object may be used for many reports
// in turn: ReadPageText replaces its contents and keeps its memory.
struct PageText {
  std::vector<PageTextItem> texts;  // in reading order: line by line, left to right
  std::vector<PageTextLine> lines;  // top to bottom
  std::u32string chars;             // the characters of every text (each text's together), in Unicode
  std::string codes;                // the same characters as drawn: code page 437, one byte each
  std::vector<PageTextRun> runs;    // every text's runs (each text's together)
  // The whole text in reading order: the lines top to bottom, each ended
  // by a line break; within a line the texts left to right, a gap between
  // two texts given as one space per 30 pixels (at least one), touching
  // texts joined.
  std::u32string reading;
  PageTextScratch scratch;
};

// The page text of the report in fileBytes into text, fonts looked up in
// folders as RenderPage looks them up (a text in a font found nowhere draws
// nothing and is left out). Returns the statuses of RenderPage; on a refusal
// text is empty. Safe to call on several threads at once (one PageText each).
int16_t ReadPageText(PageText& text, const uint8_t* fileBytes, uint32_t fileSize, const DataFolders& folders);
int16_t ReadPageText(PageText& text, const uint8_t* fileBytes, uint32_t fileSize);

// For reading only what the text needs of a file: the part of it beyond the
// head record that the page text reads (the text items and their string
// pool), from the head record's first kHeaderSize bytes and the file size.
// size 0: nothing beyond the head record.
struct FileSpan {
  uint32_t offset;
  uint32_t size;
};
FileSpan PageTextSpan(const uint8_t* head, uint32_t fileSize);
// The same page text as ReadPageText from the head record (headSize bytes:
// fewer than kHeaderSize gives kStatusTooShort) and the bytes of the span
// that PageTextSpan named (spanSize: as many of them as the file holds).
int16_t ReadPageText(PageText& text, const uint8_t* head, uint32_t headSize, const uint8_t* span, uint32_t spanSize,
                     const DataFolders& folders);

// The page text in steps, for a search that can often tell from the bytes
// of a report's texts, without composing its page, that its text cannot
// hold a word; each report is decoded once.
//
// DecodePageTextHead decodes the head record (headSize bytes, fewer than
// kHeaderSize give kStatusTooShort) into sources and gives the span that
// the page text reads of a file of fileSize bytes (as PageTextSpan). Then
// ReadPageTextSources decodes the span's bytes (spanSize: as many as the
// file holds) as ReadPageText decodes them, and puts the strings that the
// texts are drawn from into bytes: code page 437 strings one after another,
// each ended by a NUL (colour codes kept). Read with colour codes left out
// and bytes 8 to 31 as blanks, the characters of every text of the page
// text are a stretch of one string that ends at its NUL, or that the right
// page edge cut (then no text touches it on its right). Then ReadPageText of
// sources gives the page text of that report, the same as ReadPageText of
// its head record and span. Each returns kStatusOk or a refusal, the one
// ReadPageText would give (or for want of memory); after a refusal the
// later steps refuse too.
struct PageTextSources {
  std::string bytes;
  PageTextScratch scratch;  // the decoded report
};
int16_t DecodePageTextHead(PageTextSources& sources, const uint8_t* head, uint32_t headSize, uint32_t fileSize,
                           FileSpan& span);
int16_t ReadPageTextSources(PageTextSources& sources, const uint8_t* span, uint32_t spanSize);
int16_t ReadPageText(PageText& text, PageTextSources& sources, const DataFolders& folders);

// The characters of one text (in Unicode, and as code page 437 bytes) and its runs.
std::u32string_view TextChars(const PageText& page, const PageTextItem& text);
std::string_view TextCodes(const PageText& page, const PageTextItem& text);
std::span<const PageTextRun> TextRuns(const PageText& page, const PageTextItem& text);

// A page rectangle: columns x to x + width - 1, rows top to top + height - 1.
struct PageRect {
  int16_t x, top, width, height;
};
// The rectangles that the characters reading[begin, end) of the page text
// cover, one per text they touch, in reading order; spaces and line breaks
// between texts cover nothing.
std::vector<PageRect> ReadingRects(const PageText& page, uint32_t begin, uint32_t end);
// The text of some of the texts in reading order, as PageText::reading joins
// them: selected[i] for texts[i] (null: every text). UTF-8.
std::string PageTextUtf8(const PageText& page, const std::vector<bool>* selected = nullptr);

// The Unicode character that the page draws for a code page 437 byte (32 to
// 255; bytes 8 to 31 draw as blanks, 0 to 7 draw nothing and give 0).
char32_t UnicodeOfCp437(uint8_t byte);
// UTF-8 of Unicode characters.
std::string ToUtf8(std::u32string_view chars);

// Makes a fixed-size code page 437 text safe to draw: bytes 8 to 31 become
// blanks and, without a NUL among the first size bytes, byte size - 1
// becomes NUL. Colour codes 1 to 7 and bytes 127 to 255 stay.
void SanitizeText(uint8_t* text, uint32_t size);

}  // namespace pelmora
