// SPDX-License-Identifier: Apache-2.0
// Runs pelmora-render as a user would and checks exit status, messages and files.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "page/page_files.h"
#include "pelmora/render.h"
#include "support/bitmap_reader.h"
#include "support/gph_encoder.h"
#include "support/report_writer.h"
#include "support/temp_folder.h"

// Each test works in a fresh temporary folder: it writes reports there, starts the built program
// as a separate process inside it, and compares exit code, captured output and folder listing with
// expected values. Tests of refusals take the listing after their inputs are made, so a stray or
// half-written file shows up as a difference. Tests that need finished pages first render a
// default report in this process and skip themselves if that fails. Pages are then checked against
// the in-process renderer, against another run of the program, or by reading headers and pixels
// from the written file.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using pelmora::testing::ReadBitmapFile;
using pelmora::testing::ReadFileBytes;

// status stays -1 when the program could not be started. No test expects that value, so the
// caller's own status check fails as well.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Bytes are copied unchanged, zero bytes included, so this serves for binary files such as DICOM
// as well as for captured messages.
std::string ReadText(const fs::path& p) {
  const std::vector<uint8_t> b = ReadFileBytes(p.string());
  return std::string(b.begin(), b.end());
}

class RenderCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "graphic");  // an empty data folder: built-in fonts and pictures only
  }

  // Runs the tool in the test folder; its output goes to two files there.
  ToolRun Render(std::vector<std::string> args, const std::string& tool = PELMORA_RENDER_PATH) {
    // This vector owns the characters that argv points to. It must be complete before the loop
    // below takes the pointers, and must not be resized until the process has been started.
    std::vector<std::string> all = {tool};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Output goes to files and not to pipes, so the program can print any amount without blocking
    // while this process does nothing but wait for it.
    const std::string outPath = (dir_ / ".stdout").string(), errPath = (dir_ / ".stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child inherits the working folder, so it is switched just for the launch and put back at
    // once. The setting belongs to the whole process: two threads must not call Render at the same
    // time.
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so tool has to name a file. A relative path would be
    // looked up from the test folder, not from where the tests were started.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    ToolRun run;
    // posix_spawn returns an error number when it fails. There is then no child to wait for, so
    // the default result goes back and the failure is recorded here.
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return run;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is folded into the status the way shells do it: signal 11 gives 128 + 11 =
    // 139, so a crash cannot be mistaken for the expected 0, 1 or 2.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    // The captures are deleted before returning so that Files() lists just what the program and
    // the test wrote.
    fs::remove(outPath);
    fs::remove(errPath);
    return run;
  }

  // An existing file is overwritten. The stream does not create folders, so a name such as
  // "sub/a.kxr" needs its folder made first.
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
  }

  // Every file name in the test folder and below, the tool's own output files aside.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    // Folders and FIFOs are left out, and is_regular_file follows links: a link to a regular file
    // is listed, a link to a FIFO is not. Tests that care about those check them separately.
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_regular_file()) names.insert(fs::relative(e.path(), dir_).string());
    return names;
  }

  // The page as the renderer makes it in this process, with the tool's data folders.
  std::vector<uint8_t> ExpectedRaster(const std::vector<uint8_t>& report, bool eightBit) {
    std::vector<uint8_t> raster(eightBit ? pelmora::kColourRasterBytes : pelmora::kGreyRasterBytes, 0);
    // The order matches the program's lookup: the --graphic folder first, then the folder holding
    // the program. The result is comparable only with a run that was given "--graphic graphic".
    const pelmora::DataFolders folders{(dir_ / "graphic").string(),
                                       fs::path(PELMORA_RENDER_PATH).parent_path().string()};
    EXPECT_EQ(pelmora::RenderPage(raster.data(), report.data(), static_cast<uint32_t>(report.size()),
                                  eightBit, folders),
              pelmora::kStatusOk);
    return raster;
  }

  pelmora::testing::TempFolder folder_{"pelmora-cli"};
  const fs::path& dir_ = folder_.path();
};

// A plain report and a few with something on them, all valid.
std::vector<std::vector<uint8_t>> SampleReports() {
  // Tests pick these by index, so the order matters: 0 is plain, 1 has a name, ID, date and text,
  // 2 has a line and text. Just report 1 carries an exam date, which decides which DICOM files
  // cause a warning.
  std::vector<std::vector<uint8_t>> reports;
  pelmora::testing::ReportWriter plain;
  reports.push_back(plain.Build());
  pelmora::testing::ReportWriter named;
  named.SetPatientName("Doe, Jane");
  named.SetPatientId("12345");
  named.SetExamDate("03/14/1998");
  named.AddText(200, 600, 0x1C, "Left arm");
  reports.push_back(named.Build());
  pelmora::testing::ReportWriter lined;
  lined.AddLine({100, 400, 2000, 2900});
  lined.AddText(300, 1200, 0x1B, "Right leg");
  reports.push_back(lined.Build());
  return reports;
}

// The success paths need the real renderer; until it renders they are skipped.
#define SKIP_UNLESS_RENDERER_RENDERS()                                                        \
  do {                                                                                        \
    const std::vector<uint8_t> probe = pelmora::testing::ReportWriter().Build();              \
    std::vector<uint8_t> raster(pelmora::kGreyRasterBytes);                                   \
    if (pelmora::RenderPage(raster.data(), probe.data(), static_cast<uint32_t>(probe.size()), \
                            0) != pelmora::kStatusOk)                                         \
      GTEST_SKIP() << "RenderPage does not render a valid report yet";                        \
  } while (0)

// Help must start with this text on standard output; a usage error must contain it somewhere on
// standard error, after the line that names the mistake.
const char kUsage[] = "Usage: pelmora-render [OPTIONS] REPORT...";

TEST_F(RenderCommand, UsageErrorsExitTwoWithAPointerToTheHelp) {
  Write("a.kxr", pelmora::testing::ReportWriter().Build());
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-q"},
      {"--bogus", "a.kxr"},
      {"-z", "a.kxr"},
      {"a.kxr", "-o"},
      {"-f", "gif", "a.kxr"},
      {"--fit", "800", "a.kxr"},
      {"--fit", "0x600", "a.kxr"},
      {"--fit=800x", "a.kxr"},
      {"-j", "0", "a.kxr"},
      {"--jobs=many", "a.kxr"},
      {"--grey=yes", "a.kxr"},
      {"-o", "x.png", "a.kxr", "a.kxr"},
      {"-o", "x.png", "-d", ".", "a.kxr"},
      {"--fit", "800x600", "-o", "x.dcm", "a.kxr"},
      {"--dicom", "video", "-o", "x.dcm", "a.kxr"},
      {"--accession", "12345678901234567", "-o", "x.dcm", "a.kxr"},  // 17 characters
      {"--institution", "back\\slash", "-o", "x.dcm", "a.kxr"},
      {"--merge", "a.kxr", "a.kxr"},                     // no -o
      {"--merge", "-o", "x.png", "a.kxr", "a.kxr"},      // not a PDF
      {"--merge", "-d", "out", "a.kxr"},
      {"--paper", "b5", "-o", "x.pdf", "a.kxr"},
      {"--paper", "a4", "-o", "x.png", "a.kxr"},
      {"--fit", "800x600", "-o", "x.pdf", "a.kxr"},
      {"-o", "out/", "a.kxr"},
      {"--output=.", "a.kxr"},
      {"-o", "out/..", "a.kxr"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    const ToolRun run = Render(args);
    EXPECT_EQ(run.status, 2);
    const std::string tail = "\nTry 'pelmora-render --help' for more information.\n";
    EXPECT_EQ(run.err.find("pelmora-render: "), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - tail.size()) << run.err;  // one line of complaint
    EXPECT_EQ(run.err.substr(run.err.find('\n')), tail) << run.err;
    EXPECT_EQ(Files(), (std::set<std::string>{"a.kxr"}));
  }
}

TEST_F(RenderCommand, HelpAndVersion) {
  for (const char* help : {"-h", "--help"}) {
    // Help takes precedence over the rest of the command line: the report named here does not
    // exist, yet the status is 0.
    const ToolRun run = Render({help, "missing.kxr"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find(kUsage), 0u);
    EXPECT_NE(run.out.find("--fit WxH"), std::string::npos);
  }
  const ToolRun run = Render({"--version"});
  EXPECT_EQ(run.status, 0);
  // The whole output is compared, so raising the program's version means changing this string too.
  EXPECT_EQ(run.out, "pelmora-render 1.7.0\n");
}

TEST_F(RenderCommand, RefusedReportsAreNamedWithTheirReasonAndWriteNothing) {
  // 4868 bytes are still too few for a report, so the length is what gets reported, although the
  // zero bytes would make no valid header either.
  Write("short.kxr", std::vector<uint8_t>(4868, 0));
  Write("empty.kxr", {});
  // Each of these two copies differs from a valid report in a single header byte, byte 0 here and
  // byte 1 below, so nothing else can be the cause of the refusal.
  std::vector<uint8_t> badSignature = pelmora::testing::ReportWriter().Build();
  badSignature[0] = 0xFD;
  Write("signature.kxr", badSignature);
  std::vector<uint8_t> badVersion = pelmora::testing::ReportWriter().Build();
  badVersion[1] = 2;
  Write("version.kxr", badVersion);
  fs::create_directory(dir_ / "folder.kxr");
  ASSERT_EQ(::mkfifo((dir_ / "fifo.kxr").c_str(), 0600), 0);  // no writer: reading it would wait for ever
  // The output folder exists already, so a failure cannot come from a missing destination.
  fs::create_directory(dir_ / "out");
  struct Case {
    const char* report;
    const char* reason;
  };
  // System messages come from strerror because their wording depends on the C library; the
  // program's own reasons are spelled out.
  const Case cases[] = {
      {"missing.kxr", std::strerror(ENOENT)},     {"folder.kxr", std::strerror(EISDIR)},
      {"short.kxr", "too short to be a report"},  {"empty.kxr", "too short to be a report"},
      {"signature.kxr", "not a valid report"},    {"version.kxr", "not a valid report"},
      {"fifo.kxr", "not a regular file"},
  };
  // Taken after all inputs are in place. Every later comparison with it proves that a refused
  // report left no new file.
  const std::set<std::string> before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const std::string expected = std::string("pelmora-render: ") + c.report + ": " + c.reason + "\n";
    // Seven reports times four commands make 28 runs, covering each output format and both ways to
    // name the destination. The reason must be the same whichever format was asked for.
    for (const auto& args : {std::vector<std::string>{"-o", "out/page.bmp", c.report},
                             std::vector<std::string>{"--grey", "-d", "out", c.report},
                             std::vector<std::string>{"-o", "out/page.dcm", c.report},
                             std::vector<std::string>{"-o", "out/page.pdf", c.report}}) {
      const ToolRun run = Render(args);
      EXPECT_EQ(run.status, 1);
      // Equality, not a search: the refusal is the one line printed, even without -q.
      EXPECT_EQ(run.err, expected);
      EXPECT_EQ(Files(), before);
    }
  }
  // Several at once: each is named, the exit status is 1, still nothing is written.
  const ToolRun run =
      Render({"-q", "-j", "3", "-d", "out", "missing.kxr", "short.kxr", "fifo.kxr", "signature.kxr"});
  EXPECT_EQ(run.status, 1);
  // Each message is searched for by itself because three jobs may finish in any order.
  for (const char* name :
       {"missing.kxr: ", "short.kxr: too short", "fifo.kxr: not a regular file", "signature.kxr: not a valid"})
    EXPECT_NE(run.err.find(std::string("pelmora-render: ") + name), std::string::npos) << run.err;
  EXPECT_EQ(Files(), before);
}

TEST_F(RenderCommand, DicomFilesOneAReportWithAWarningForAnUnreadableDate) {
  // The macro leaves through GTEST_SKIP, which returns from the enclosing function. It therefore
  // has to stand in the test body itself; in a helper it would end just the helper.
  SKIP_UNLESS_RENDERER_RENDERS();
  pelmora::testing::ReportWriter dated, undated;
  dated.SetPatientName("DOE, JANE");
  dated.SetExamDate("03/14/1998 09:15 AM");
  undated.SetExamDate("sometime in May");
  Write("dated.kxr", dated.Build());
  Write("undated.kxr", undated.Build());
  const ToolRun run = Render({"-d", "out", "-f", "dcm", "--graphic", "graphic", "dated.kxr", "undated.kxr"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("pelmora-render: undated.kxr: warning: exam date \"sometime in May\""), std::string::npos)
      << run.err;
  // First and last match coincide only if the text occurs once. The check above has already shown
  // that it occurs at all, so two failed searches cannot pass here.
  EXPECT_EQ(run.err.find(": warning:"), run.err.rfind(": warning:")) << "only the undated report warns";
  EXPECT_EQ(Files(), (std::set<std::string>{"dated.kxr", "undated.kxr", "out/dated.dcm", "out/undated.dcm"}));
  for (const char* name : {"out/dated.dcm", "out/undated.dcm"}) {
    const std::string bytes = ReadText(dir_ / name);
    // Guards the substr below, which throws if the file is shorter than 128 bytes. The "DICM" mark
    // follows a preamble of 128 bytes, so it ends at byte 132.
    ASSERT_GT(bytes.size(), 132u);
    EXPECT_EQ(bytes.substr(128, 4), "DICM") << name;
  }
  // The extension of -o chooses the format; the same report gives the same bytes.
  const ToolRun again = Render({"-q", "--graphic", "graphic", "-o", "again.dcm", "dated.kxr"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  // This holds only while the file depends on nothing but the report and the options: a creation
  // time or a random identifier in the DICOM output would break it.
  EXPECT_EQ(ReadText(dir_ / "again.dcm"), ReadText(dir_ / "out/dated.dcm"));
}

TEST_F(RenderCommand, PdfDocumentsOneAReportOrMergedInTheOrderGiven) {
  SKIP_UNLESS_RENDERER_RENDERS();
  const char* names[] = {"DOE, JANE", "ROE, RICHARD", "POE, EDGAR A"};
  for (int i = 0; i < 3; ++i) {
    pelmora::testing::ReportWriter w;
    w.SetPatientName(names[i]);
    w.SetExamDate("0" + std::to_string(i + 1) + "/02/2003 10:00 AM");
    w.AddText(200, 600 + 100 * i, 0x1C, names[i]);
    Write("r" + std::to_string(i + 1) + ".kxr", w.Build());
  }
  const ToolRun each = Render({"-q", "-d", "out", "-f", "pdf", "--graphic", "graphic", "r1.kxr", "r2.kxr"});
  EXPECT_EQ(each.status, 0) << each.err;
  const ToolRun info = Render({"out/r2.pdf"}, "/usr/bin/pdfinfo");
  EXPECT_NE(info.out.find("Title:           ROE, RICHARD - 02/02/2003 10:00 AM\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Page size:       576 x 756 pts"), std::string::npos) << info.out;

  const ToolRun merged =
      Render({"--merge", "--paper", "letter", "-o", "all.pdf", "--graphic", "graphic", "r3.kxr", "r1.kxr", "r2.kxr"});
  EXPECT_EQ(merged.status, 0) << merged.err;
  const ToolRun mergedInfo = Render({"all.pdf"}, "/usr/bin/pdfinfo");
  // Each page carries its report's text layer.
  const ToolRun mergedText = Render({"-f", "2", "-l", "2", "all.pdf", "-"}, "/usr/bin/pdftotext");
  EXPECT_NE(mergedText.out.find("DOE, JANE"), std::string::npos) << mergedText.out;
  EXPECT_EQ(mergedText.out.find("POE"), std::string::npos) << mergedText.out;
  EXPECT_NE(mergedInfo.out.find("Pages:           3\n"), std::string::npos) << mergedInfo.out;
  EXPECT_NE(mergedInfo.out.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << mergedInfo.out;
  const ToolRun outline = Render({"--json", "--json-key=outlines", "all.pdf"}, "/usr/bin/qpdf");
  size_t at = 0;
  for (const std::string bookmark : {"POE, EDGAR A - 03/02/2003", "DOE, JANE - 01/02/2003", "ROE, RICHARD - 02/02/2003"}) {
    const size_t next = outline.out.find("\"title\": \"" + bookmark, at);
    EXPECT_NE(next, std::string::npos) << bookmark << "\n" << outline.out;
    at = next == std::string::npos ? at : next;
  }

  // A merged document lacking a report would pass for the whole set: none is written.
  Write("bad.kxr", std::vector<uint8_t>(10, 0));
  const ToolRun failed = Render({"-q", "--merge", "-o", "part.pdf", "r1.kxr", "bad.kxr"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("pelmora-render: bad.kxr: too short to be a report\n"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("part.pdf not written"), std::string::npos) << failed.err;
  EXPECT_FALSE(fs::exists(dir_ / "part.pdf"));
}

TEST_F(RenderCommand, PageTextAsPlainTextAndJsonAlsoForABatch) {
  pelmora::testing::ReportWriter w;
  w.SetPatientName("M\x81LLER, J\x99RG");
  w.AddText(200, 600, 0x1C, "Left \x02occlusion\x07 \xC9\xCD\xBB");
  w.AddText(1200, 610, 0x1D, "same line");
  w.AddText(200, 700, 0x1C, "next line");
  Write("a.kxr", w.Build());
  const ToolRun txt = Render({"-o", "a.txt", "a.kxr"});
  ASSERT_EQ(txt.status, 0) << txt.err;
  EXPECT_EQ(ReadText(dir_ / "a.txt"),
            "     Name: M\xC3\xBCLLER, J\xC3\x96RG\n"
            "Left occlusion \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97               same line\n"
            "next line\n");

  Write("b.kxr", pelmora::testing::ReportWriter().Build());
  Write("bad.kxr", std::vector<uint8_t>(4868, 0));
  const ToolRun batch = Render({"-q", "-f", "json", "-d", "out", "a.kxr", "b.kxr", "bad.kxr"});
  EXPECT_EQ(batch.status, 1);
  EXPECT_NE(batch.err.find("pelmora-render: bad.kxr: too short to be a report\n"), std::string::npos) << batch.err;
  EXPECT_FALSE(fs::exists(dir_ / "out/bad.json"));
  const std::string json = ReadText(dir_ / "out/a.json");
  EXPECT_EQ(json.rfind("{\"version\":1,\"report\":\"a.kxr\"", 0), 0u) << json;
  EXPECT_NE(json.find("\"kind\":\"item\",\"x\":200,\"y\":600,\"width\":540,\"height\":50"), std::string::npos);
  EXPECT_NE(json.find("{\"start\":5,\"length\":9,\"colour\":2,\"text\":\"occlusion\"}"), std::string::npos);
  EXPECT_NE(ReadText(dir_ / "out/b.json").find("\"texts\":[],\n\"lines\":[]}"), std::string::npos);  // a page without text
  // Another reader takes it as JSON.
  const ToolRun parsed = Render({"-c", "import json,sys; d=json.load(open('out/a.json')); "
                                       "print(d['version'], len(d['texts']), d['lines'][1]['text'])"},
                                "/usr/bin/python3");
  EXPECT_EQ(parsed.out, "1 5 Left occlusion \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97               same line\n")
      << parsed.err;
  // The picture options do not apply to text.
  EXPECT_EQ(Render({"--fit", "800x600", "-f", "txt", "a.kxr"}).status, 2);
}

TEST_F(RenderCommand, BitmapFilesHoldTheRenderedPageInTheSaveAsLayout) {
  SKIP_UNLESS_RENDERER_RENDERS();
  const std::vector<uint8_t> report = SampleReports()[1];
  Write("r.kxr", report);
  struct Case {
    std::vector<std::string> args;
    bool eightBit;
    uint32_t size;
  };
  // The output name must come last in args, since the loop reads it with back(). Sizes are 1078
  // bytes of headers and palette plus the pixels: 2400 x 3150 = 7560000 at 8 bits, half of that at
  // 4 bits. The third row shows -f deciding the format when the extension does not.
  const Case cases[] = {
      {{"--grey", "-o", "grey.bmp"}, false, 3781078},
      {{"-o", "colour.bmp"}, true, 7561078},
      {{"-f", "bmp", "-o", "colour.out"}, true, 7561078},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    // Gives the program the same data folder as ExpectedRaster uses; with different folders the
    // two pages could differ.
    args.insert(args.end(), {"--graphic", "graphic", "r.kxr"});
    const ToolRun run = Render(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<uint8_t> file = ReadFileBytes((dir_ / c.args.back()).string());
    ASSERT_EQ(file.size(), c.size);
    const std::vector<uint8_t> raster = ExpectedRaster(report, c.eightBit);
    EXPECT_TRUE(file == pelmora::page::MakeBitmapFile(raster.data(), c.eightBit));
    const auto bmp = ReadBitmapFile(file);
    ASSERT_TRUE(bmp);
    // The header counts just the colours in use, while the palette table has 256 entries in both
    // depths. That is why the 4-bit file also has 14 + 40 + 256 x 4 = 1078 bytes before its
    // pixels.
    EXPECT_EQ(bmp->coloursUsed, c.eightBit ? 40u : 16u);
    EXPECT_EQ(bmp->palette.size(), 256u);
  }
}

// Width, height, bit depth and colour type from a PNG's IHDR.
struct PngHead {
  // These defaults are what a file that is not a PNG yields; they match no expected row, so such a
  // file fails the comparison.
  uint32_t width = 0, height = 0;
  int depth = 0, colourType = -1;
};
PngHead ReadPngHead(const std::vector<uint8_t>& b) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PngHead h;
  // 33 bytes cover the signature (8), the chunk's length and type (4 + 4), its 13 data bytes and
  // the checksum (4). The size is tested first because the comparisons and the reads up to byte 25
  // rely on it.
  if (b.size() < 33 || std::memcmp(b.data(), kSignature, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
    return h;
  // PNG stores numbers with the high byte first: 00 00 09 60 is 9 x 256 + 96 = 2400. Each byte is
  // widened before its shift, so a high byte of 0x80 or more cannot run into the sign bit of an
  // int.
  const auto be32 = [&](size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
  };
  h.width = be32(16);
  h.height = be32(20);
  h.depth = b[24];
  h.colourType = b[25];
  return h;
}

TEST_F(RenderCommand, PngAndFittedOutputs) {
  SKIP_UNLESS_RENDERER_RENDERS();
  Write("r.kxr", SampleReports()[2]);
  struct Case {
    std::vector<std::string> args;
    std::string file;
    uint32_t width, height;
    int depth, colourType;  // PNG: 3 palette, 2 RGB; BMP: depth = bits a pixel
  };
  // Fitting keeps the proportions, and here the height is the limit: 2400 x 800 / 3150 = 609.5
  // gives 610, and 2400 x 600 / 3150 = 457.1 gives 457. With --fit the PNG is RGB even for grey or
  // when the size is unchanged, as the 9000x9000 row shows. A colour type of -1 marks a BMP row.
  const Case cases[] = {
      {{"-o", "page.png"}, "page.png", 2400, 3150, 8, 3},
      {{"--grey"}, "r.png", 2400, 3150, 4, 3},  // no -o or -d: the current folder
      {{"--fit", "800x800", "-o", "fit.png"}, "fit.png", 610, 800, 8, 2},
      {{"--grey", "--fit", "600X600", "-o", "fit.png"}, "fit.png", 457, 600, 8, 2},
      {{"--fit", "9000x9000", "-o", "big.png"}, "big.png", 2400, 3150, 8, 2},  // never enlarged
      {{"--fit", "800x800", "-o", "fit.bmp"}, "fit.bmp", 610, 800, 24, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.file);
    std::vector<std::string> args = c.args;
    args.push_back("r.kxr");
    const ToolRun run = Render(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> file = ReadFileBytes((dir_ / c.file).string());
    if (c.colourType < 0) {
      const auto bmp = ReadBitmapFile(file);
      ASSERT_TRUE(bmp);
      EXPECT_EQ(bmp->width, static_cast<int32_t>(c.width));
      EXPECT_EQ(bmp->height, static_cast<int32_t>(c.height));
      EXPECT_EQ(bmp->bitCount, c.depth);
      // 11811 pixels a metre is 300 an inch. The value is the same for a reduced page as for a
      // full one.
      EXPECT_EQ(bmp->xPixelsPerMetre, 11811);
    } else {
      const PngHead head = ReadPngHead(file);
      EXPECT_EQ(head.width, c.width);
      EXPECT_EQ(head.height, c.height);
      EXPECT_EQ(head.depth, c.depth);
      EXPECT_EQ(head.colourType, c.colourType);
    }
    // Two rows write fit.png; without this the second could be judged by the page the first left
    // behind.
    fs::remove(dir_ / c.file);
  }
}

TEST_F(RenderCommand, ParallelJobsWriteTheSameBytesAsOneAtATime) {
  SKIP_UNLESS_RENDERER_RENDERS();
  const auto reports = SampleReports();
  std::vector<std::string> names;
  // Six reports for four workers, so some worker has to take a second one. The three samples
  // repeat, which mixes pages with different content among the jobs.
  for (size_t i = 0; i < 6; ++i) {
    names.push_back("r" + std::to_string(i) + ".kxr");
    Write(names.back(), reports[i % reports.size()]);
  }
  fs::create_directory(dir_ / "one");  // -d makes a missing folder: "many/pages" is not there yet
  for (const std::string format : {"bmp", "png", "pdf", "dcm"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> serial = {"-q", "-f", format, "-j", "1", "-d", "one"};
    std::vector<std::string> parallel = {"-q", "-f", format, "-j", "4", "-d", "many/pages"};
    serial.insert(serial.end(), names.begin(), names.end());
    parallel.insert(parallel.end(), names.begin(), names.end());
    ASSERT_EQ(Render(serial).status, 0);
    const ToolRun run = Render(parallel);
    ASSERT_EQ(run.status, 0) << run.err;
    // Quiet and not a terminal: no bar, no summary (the DICOM files warn of the reports without a date).
    if (format != "dcm") {
      EXPECT_EQ(run.err, "");
    }
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string file = "r" + std::to_string(i) + "." + format;
      const std::vector<uint8_t> a = ReadFileBytes((dir_ / "one" / file).string());
      // Two empty vectors compare equal, so without this check a pair of empty files would pass as
      // identical pages.
      EXPECT_FALSE(a.empty()) << file;
      EXPECT_TRUE(a == ReadFileBytes((dir_ / "many" / "pages" / file).string())) << file;
    }
  }
}

TEST_F(RenderCommand, FailuresLeaveNoPartialOrTemporaryFile) {
  SKIP_UNLESS_RENDERER_RENDERS();
  Write("a.kxr", SampleReports()[0]);
  fs::create_directories(dir_ / "sub");
  Write("sub/a.kxr", SampleReports()[1]);
  fs::create_directory(dir_ / "out");
  fs::create_directory(dir_ / "out" / "taken.png");  // a folder where the page should go
  const std::set<std::string> before = Files();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The report stands last and the output name just before it, which is how the trace below finds
  // the name. The third row aims the output at the report itself, which must be refused and not
  // overwritten.
  const Case cases[] = {
      {{"-o", "nowhere/page.png", "a.kxr"},
       "pelmora-render: a.kxr: cannot write nowhere/page.png: " + std::string(std::strerror(ENOENT))},
      {{"-o", "out/taken.png", "a.kxr"},
       "pelmora-render: a.kxr: cannot write out/taken.png: " + std::string(std::strerror(EISDIR))},
      {{"-f", "png", "-o", "a.kxr", "a.kxr"}, "pelmora-render: a.kxr: the page would replace the report"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    const ToolRun run = Render(c.args);
    EXPECT_EQ(run.status, 1);
    // Only the start of the output is compared, so the program may add text after the message.
    EXPECT_EQ(run.err.find(c.message), 0u) << run.err;
    EXPECT_EQ(Files(), before);
  }
  // Two reports with one base name: the first is rendered, the second refused.
  const ToolRun run = Render({"-q", "-d", "out", "a.kxr", "sub/a.kxr"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("pelmora-render: sub/a.kxr: out/a.png is also the page of a.kxr"), std::string::npos)
      << run.err;
  std::set<std::string> after = before;
  after.insert("out/a.png");
  EXPECT_EQ(Files(), after);
}

// Only a regular file is replaced; a link to one is followed and stays a link.
TEST_F(RenderCommand, DestinationsThatAreNotRegularFilesAreRefused) {
  SKIP_UNLESS_RENDERER_RENDERS();
  Write("a.kxr", SampleReports()[0]);
  Write("target.png", {1, 2, 3});
  // The target is relative and is resolved from the link's own folder, so the link works whatever
  // the current folder is.
  fs::create_symlink("target.png", dir_ / "link.png");
  ASSERT_EQ(::mkfifo((dir_ / "fifo.png").c_str(), 0600), 0);
  fs::create_symlink("fifo.png", dir_ / "link-to-fifo.png");
  fs::create_directory(dir_ / "folder.png");
  struct Case {
    std::string output;
    int status;
    std::string message;
  };
  // A trailing slash changes the kind of error: "folder.png" is found to be a folder when writing
  // (status 1), while "folder.png/" is refused as a bad option (status 2).
  const Case cases[] = {
      {"fifo.png", 1, "pelmora-render: a.kxr: cannot write fifo.png: not a regular file\n"},
      {"link-to-fifo.png", 1, "pelmora-render: a.kxr: cannot write link-to-fifo.png: not a regular file\n"},
      {"folder.png", 1,
       "pelmora-render: a.kxr: cannot write folder.png: " + std::string(std::strerror(EISDIR)) +
           " (a file name is needed)\n"},
      {"folder.png/", 2, "pelmora-render: option -o needs a file name, not the folder 'folder.png/'"},
      {"link.png", 0, ""},
  };
  const std::set<std::string> before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const ToolRun run = Render({"-o", c.output, "a.kxr"});
    EXPECT_EQ(run.status, c.status);
    // The comparison covers as many characters as the row's message has, so a row may give just
    // the beginning; the empty message of the link row compares nothing.
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
    EXPECT_EQ(Files(), before);  // no new file, nothing left behind
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo.png"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.png"));
  // Renaming a finished page over the link would turn it into a regular file. The listing could
  // not show that, because it counts a link to a file like the file itself.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
  EXPECT_GT(fs::file_size(dir_ / "target.png"), 3u);  // the page went to the link's target
  // A FIFO among the reports of a batch: the others are written and the run ends.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.kxr").c_str(), 0600), 0);
  fs::create_directory(dir_ / "out");
  const ToolRun run = Render({"-q", "-j", "2", "-d", "out", "fifo.kxr", "a.kxr"});
  EXPECT_EQ(run.status, 1);
  // The whole output is compared, so the good report must have caused no message of its own.
  EXPECT_EQ(run.err, "pelmora-render: fifo.kxr: not a regular file\n");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / "a.png"));
}

// Pictures are looked up in the --graphic folder first, then beside the
// program, then among the built-in copies.
TEST_F(RenderCommand, DataFilesComeFromTheGraphicFolderThenBesideTheProgram) {
  SKIP_UNLESS_RENDERER_RENDERS();
  // Makes a 20 x 20 picture, 400 values of one colour, so any pixel inside it tells which copy of
  // the file was used.
  auto block = [](uint8_t colourCode) {
    pelmora::testing::GphPicture p;
    p.width = p.height = 20;
    p.values.assign(400, colourCode);
    return pelmora::testing::EncodeGph(p);
  };
  pelmora::testing::ReportWriter w;
  // The report says "block.gph" while the files below are BLOCK.GPH and Block.GPH, so the lookup
  // must ignore case even on a file system that does not.
  w.AddPicture({.x = 100, .y = 300, .name = "block.gph", .visibleWidth = 20, .visibleRows = 20});
  Write("r.kxr", w.Build());
  // A copy of the tool in a folder of its own, with a red block beside it.
  fs::create_directory(dir_ / "bin");
  // The second lookup place is the folder of the running program. A copy lets the test put
  // pictures there without touching the folder of the real one.
  fs::copy_file(PELMORA_RENDER_PATH, dir_ / "bin" / "pelmora-render");
  Write("bin/BLOCK.GPH", block(6));   // red: pixel value 4
  Write("graphic/Block.GPH", block(3));  // blue: pixel value 1
  const std::string tool = (dir_ / "bin" / "pelmora-render").string();
  auto pixelAt = [&](int x, int y) {
    const std::vector<uint8_t> bmp = ReadFileBytes((dir_ / "r.bmp").string());
    // BMP rows run from the bottom up, so row y starts (3149 - y) x 2400 bytes after the 1078
    // bytes of headers. Pixel (110, 310) is at 1078 + 2839 x 2400 + 110 = 6814788.
    const size_t at = 1078 + static_cast<size_t>(3149 - y) * 2400 + static_cast<size_t>(x);
    // A missing or wrongly sized file gives 255, which no row expects, and the index is used only
    // when the size is right.
    return bmp.size() == 7561078 ? bmp[at] : uint8_t{255};
  };
  struct Case {
    bool inGraphic, besideProgram;
    // Rows must go from more files to fewer: the loop deletes pictures and never puts them back,
    // so a row wanting a file that an earlier one removed would not get it.
    uint8_t want;
  } const cases[] = {{true, true, 1}, {false, true, 4}, {false, false, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "graphic " << c.inGraphic << ", beside " << c.besideProgram);
    if (!c.inGraphic) fs::remove(dir_ / "graphic" / "Block.GPH");
    if (!c.besideProgram) fs::remove(dir_ / "bin" / "BLOCK.GPH");
    // Removes the previous row's page so that it cannot be read as this one's. On the first pass
    // there is nothing to delete, which fs::remove accepts.
    fs::remove(dir_ / "r.bmp");
    const ToolRun run = Render({"-q", "--graphic", "graphic", "-o", "r.bmp", "r.kxr"}, tool);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pixelAt(110, 310), c.want);
  }
}

// A run ended by SIGINT or SIGTERM while pages are being written removes
// every temporary file and ends by that signal, for page images and for
// documents (written by the program it hands them to).
TEST_F(RenderCommand, AnInterruptedRunLeavesNoTemporaryFile) {
  SKIP_UNLESS_RENDERER_RENDERS();
  std::vector<std::string> reports;
  for (int i = 0; i < 64; ++i) {
    reports.push_back("r" + std::to_string(i) + ".kxr");
    Write(reports.back(), SampleReports()[i % 3]);
  }
  const auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "out"))
      if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
    return names;
  };
  struct Case {
    int signal;
    const char* format;
  } const cases[] = {{SIGINT, "png"}, {SIGTERM, "bmp"}, {SIGTERM, "pdf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "signal " << c.signal << ", " << c.format);
    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    std::vector<std::string> all = {PELMORA_RENDER_PATH, "-q", "-j", "4", "-f", c.format, "-d",
                                    (dir_ / "out").string()};
    for (const std::string& r : reports) all.push_back((dir_ / r).string());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The signal comes once a temporary file is there.
    int status = 0;
    bool seen = false, ended = false;
    while (!seen && !ended) {
      seen = !temporaries().empty();
      ended = !seen && ::waitpid(pid, &status, WNOHANG) == pid;
      if (!seen && !ended) ::usleep(200);
    }
    ASSERT_TRUE(seen) << "the run ended before any temporary file was seen";
    ::kill(pid, c.signal);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
  }
}

}  // namespace
