// SPDX-License-Identifier: Apache-2.0
// Writes test archives: folders of many report files with varied patient
// names, IDs and exam dates, for the search tests and the benchmarks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora::testing {

// What one report of an archive holds, as written (code page 437 bytes).
struct ArchiveEntry {
  std::string file;  // file name inside the folder
  std::string name;  // patient name
  std::string id;    // patient ID, "NNN-NN-NNNN"
  std::string date;  // exam date, "MM/DD/YYYY HH:MM AM" or "... PM"
  std::vector<std::string> findings;  // the interpretation's lines, with pageTexts
};

struct ArchiveOptions {
  int count = 100;
  uint32_t seed = 1;
  // true: each file is a whole renderable report (4869 bytes and more);
  // false: only the head record (4869 bytes) with its texts.
  bool fullReports = false;
  // true (with fullReports): each page carries the texts of an exam report:
  // header lines, framed pressures, trace captions and an interpretation
  // of four lines, each a side, an artery and one of eight findings (one of
  // them an occlusion).
  bool pageTexts = false;
  int firstNumber = 1;  // file names are the 8-digit numbers firstNumber, firstNumber + 1, ...
  std::string extension = ".kxr";
};

// The entries MakeArchive writes for these options, in file name order.
// Deterministic: the same options give the same entries.
std::vector<ArchiveEntry> PlanArchive(const ArchiveOptions& options);

// Creates folder (and its parents) if needed and writes the planned reports
// into it. Returns the entries; throws std::runtime_error when a file cannot
// be written.
std::vector<ArchiveEntry> MakeArchive(const std::string& folder, const ArchiveOptions& options);

// The bytes of one report with entry's texts; a whole report, or only its
// head record. A whole report with findings carries the page of texts.
std::vector<uint8_t> ReportBytes(const ArchiveEntry& entry, bool fullReport);

// Writes bytes to path; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace pelmora::testing
