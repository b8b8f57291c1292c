// SPDX-License-Identifier: Apache-2.0
// pelmora-fuzz-datafolder: fuzzed font and picture files placed in a data
// folder on disk, then a page that uses them rendered with that folder, so
// that the folder lookup, the file loading and the font and picture readers
// all meet the bytes. The input is a list of entries, each
//   byte 0     bits 0-3: the name (kNames), bit 4: the program folder
//              instead of the graphic folder, bits 5-6: a regular file,
//              a folder, a symbolic link to the entry before, or a regular
//              file whose name is in small letters
//   bytes 1-2  length of the contents (little-endian)
//   then       the contents
// The page sets text in all six fonts and draws five pictures by name
// (plain, mirrored, skipped into, two- and four-colour alike) in rows 0 to
// 255, which are then drawn together with the header logo.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_window.h"
#include "support/report_writer.h"

namespace fs = std::filesystem;

namespace {

const char* const kNames[16] = {"COURNOR.FNT", "COURBLD.FNT",  "GOTHNOR.FNT", "GOTHBLD.FNT",
                                "COMPNOR.FNT", "COMPBLD.FNT",  "LEG.GPH",     "ARM.GPH",
                                "HDRLOGO.GPH", "WAVEGRID.GPH", "FUZZ.GPH",    "FUZZ2.GPH",
                                "ICAVL.GPH",   "Leg.gph",      "FUZZLONGNAME.GPH", "FOOT.GPH"};

// A folder of this process's own, emptied before every input and removed at exit.
struct Folders {
  fs::path root, graphic, program;
  Folders() {
    std::string base = (fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string());
    base += "/pelmora-fuzz-XXXXXX";
    std::vector<char> name(base.begin(), base.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) std::abort();
    root = name.data();
    graphic = root / "graphic";
    program = root / "program";
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Reset() const {
    for (const fs::path& p : {graphic, program}) {
      std::error_code ec;
      fs::remove_all(p, ec);
      fs::create_directory(p, ec);
    }
  }
};

void WriteFile(const fs::path& path, const uint8_t* bytes, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

const std::vector<uint8_t>& Page() {
  static const std::vector<uint8_t> page = [] {
    pelmora::testing::ReportWriter w;
    w.SetPatientName("FOLDER, FUZZ");
    for (int font = 0; font < 6; ++font) {
      const auto flags = static_cast<uint8_t>(font / 2 | (font % 2 ? 0x20 : 0) | 7 << 2);
      w.AddText(static_cast<int16_t>(20 + 400 * font), 200, flags, "Ag\xB3\xC4\x01x\xDB\xFE");
    }
    auto picture = [&](int16_t x, int16_t y, const char* name, uint8_t mirror, int16_t leftSkip, int16_t topSkip) {
      pelmora::testing::PictureSpec p;
      p.x = x;
      p.y = y;
      p.name = name;
      p.mirrorMode = mirror;
      p.mirrorGap = 20;
      p.leftSkip = leftSkip;
      p.topSkip = topSkip;
      p.visibleWidth = 300;
      p.visibleRows = 240;
      w.AddPicture(p);
    };
    picture(0, 10, "LEG.GPH", 0, 0, 0);
    picture(1000, 10, "ARM.GPH", 1, 0, 0);
    picture(1300, 10, "FUZZ.GPH", 0, 7, 5);
    picture(1700, 10, "FUZZ2.GPH", 0, 0, 0);
    picture(400, 10, "WAVEGRID.GPH", 0, 0, 0);
    picture(1800, 10, "FUZZLONGNAME", 0, 0, 0);
    return w.Build();
  }();
  return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Folders folders;
  folders.Reset();
  std::string previous;
  for (size_t at = 0; at + 3 <= size;) {
    const uint8_t control = data[at];
    const size_t length = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
    const uint8_t* bytes = data + at + 3;
    at += 3 + length;
    std::string name = kNames[control & 15];
    const fs::path& folder = (control & 0x10) ? folders.program : folders.graphic;
    std::error_code ec;
    switch (control >> 5 & 3) {
      case 0: WriteFile(folder / name, bytes, length); break;
      case 1: fs::create_directory(folder / name, ec); break;
      case 2: fs::create_symlink(previous.empty() ? "missing" : previous, folder / name, ec); break;
      default:
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        WriteFile(folder / name, bytes, length);
        break;
    }
    previous = (folder / name).string();
  }
  pelmora::fuzz::WindowOptions options;
  options.firstRow = 0;
  options.eightBit = size % 2 == 0;
  options.folders.graphic = folders.graphic.string();
  options.folders.program = folders.program.string() + "/";
  pelmora::fuzz::RenderWindow(Page().data(), Page().size(), options);
  return 0;
}
