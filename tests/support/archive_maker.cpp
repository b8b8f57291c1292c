// SPDX-License-Identifier: Apache-2.0
#include "support/archive_maker.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/random.h"
#include "support/report_writer.h"

namespace pelmora::testing {

namespace {

constexpr const char* kFirstNames[] = {
    "John",  "Mary",   "Robert", "Linda",  "James", "Patricia", "Michael", "Barbara",
    "David", "Susan",  "Jonas",  "Karen",  "Peter", "Nancy",    "Thomas",  "Betty",
    "Paul",  "Helen",  "Mark",   "Sandra", "Anna",  "Walter",   "Ruth",    "George",
};
constexpr const char* kLastNames[] = {
    "Smith",  "Johnson", "Marbleck", "Brown",  "Smithers", "Miller",  "Davis",    "Garcia",
    "Wilson", "Moore",   "Taylor",   "Anders", "Thomas",   "Jackson", "White",    "Harris",
    "Martin", "Clark",   "Lewis",    "Walker", "Hall",     "Young",   "Goldsmith", "King",
};

std::string Format(const char* format, int a, int b, int c) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

std::vector<ArchiveEntry> PlanArchive(const ArchiveOptions& options) {
  Random random(options.seed);
  std::vector<ArchiveEntry> entries;
  entries.reserve(static_cast<size_t>(std::max(options.count, 0)));
  for (int i = 0; i < options.count; ++i) {
    ArchiveEntry e;
    char file[32];
    std::snprintf(file, sizeof file, "%08d", options.firstNumber + i);
    e.file = file + options.extension;
    const int first = random.Below(static_cast<int>(std::size(kFirstNames)));
    const int last = random.Below(static_cast<int>(std::size(kLastNames)));
    // Half the names are "Last, First", half "First Last".
    if (random.Below(2) == 0)
      e.name = std::string(kLastNames[last]) + ", " + kFirstNames[first];
    else
      e.name = std::string(kFirstNames[first]) + " " + kLastNames[last];
    const int area = random.Below(1000), group = random.Below(100), serial = random.Below(10000);
    e.id = Format("%03d-%02d-%04d", area, group, serial);
    const int year = 1995 + random.Below(11), month = 1 + random.Below(12), day = 1 + random.Below(28);
    const int hour = 1 + random.Below(12), minute = random.Below(60);
    const bool pm = random.Below(2) != 0;
    e.date = Format("%02d/%02d/%04d ", month, day, year) + Format("%02d:%02d ", hour, minute, 0) +
             (pm ? "PM" : "AM");
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<uint8_t> ReportBytes(const ArchiveEntry& entry, bool fullReport) {
  ReportWriter writer;
  writer.SetPatientName(entry.name);
  writer.SetPatientId(entry.id);
  writer.SetExamDate(entry.date);
  writer.SetRightLine(1, "Vascular Laboratory");
  if (fullReport) {
    writer.SetLeftLine4("Arterial study");
    writer.AddText(120, 400, 0, "Findings: " + entry.name);
    writer.AddLine(LineSpec{200, 600, 2200, 600});
  }
  return writer.Build();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<ArchiveEntry> MakeArchive(const std::string& folder, const ArchiveOptions& options) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw std::runtime_error("cannot create " + folder + ": " + error.message());
  std::vector<ArchiveEntry> entries = PlanArchive(options);
  for (const ArchiveEntry& e : entries)
    WriteFile((std::filesystem::path(folder) / e.file).string(), ReportBytes(e, options.fullReports));
  return entries;
}

}  // namespace pelmora::testing
