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

// The table length is the modulus of a draw, so a changed number of names gives different entries
// for an old seed.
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

constexpr const char* kSides[] = {"Right", "Left"};
constexpr const char* kSegments[] = {"common femoral", "superficial femoral", "popliteal", "posterior tibial",
                                     "anterior tibial", "peroneal", "iliac"};
constexpr const char* kFindings[] = {
    "no significant stenosis",    "mild disease below the knee",   "moderate stenosis",
    "severe stenosis",            "occlusion with collateral flow", "damped distal waveforms",
    "normal triphasic waveforms", "monophasic signals",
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
    if (options.pageTexts) {
      for (int line = 0; line < 4; ++line) {
        e.findings.push_back(std::string(kSides[line % 2]) + ": " +
                             kSegments[random.Below(static_cast<int>(std::size(kSegments)))] + " artery, " +
                             kFindings[random.Below(static_cast<int>(std::size(kFindings)))] + ".");
      }
    }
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
  if (fullReport && !entry.findings.empty()) {
    writer.SetRightLine(2, "Tech: A. Moreno RVT");
    writer.SetRightLine(3, "Ref: Dr. S. Okafor");
    writer.SetRightLine(4, "Lower Arterial, Bilateral");
    writer.AddText(40, 245, 0x2D, "LOWER EXTREMITY ARTERIAL STUDY - SEGMENTAL PRESSURES AND PVR");
    const char* pressures[] = {"162", "150", "144", "136", "0.84", "158", "121", "96", "72", "0.44"};
    for (int k = 0; k < 10; ++k) {
      writer.SetLabel(k, {static_cast<int16_t>(k < 5 ? 110 : 880), static_cast<int16_t>(470 + 330 * (k % 5)), 0x01,
                          pressures[k]});
    }
    for (int k = 0; k < 8; ++k) {
      TraceSlot trace;
      trace.x = static_cast<int16_t>(k % 2 ? 1705 : 1030);
      trace.y = static_cast<int16_t>(300 + 580 * (k / 2));
      trace.firstSample = static_cast<int16_t>(8 * 40 * (k / 2));
      trace.sampleCount = 200;
      trace.caption1 = writer.AddCaption(std::string(k % 2 ? "L " : "R ") + kSegments[k % 7]);
      trace.caption2 = writer.AddCaption("PVR  Amp 21 mm   25 mm/s");
      writer.SetTrace(k, trace);
    }
    writer.AddText(40, 2680, 0x7C, "INTERPRETATION");
    for (size_t line = 0; line < entry.findings.size(); ++line)
      writer.AddText(40, static_cast<int16_t>(2750 + 50 * line), 0x1D, entry.findings[line]);
    writer.AddText(1500, 3000, 0x3D, "Reviewed: M. Chen, MD");
  }
  return writer.Build();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test matters: buffered bytes may reach the disk only here, and a failed
  // flush sets the stream's error state. A failed open is caught by the same test.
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
