// SPDX-License-Identifier: Apache-2.0
// The report document: opening and its failures, the display bitmap cache,
// Copy and Save As. The page files themselves (header, palettes, reduction)
// are tested with the page library.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "archive/local_name.h"
#include "document/page_export.h"
#include "document/pelmora_doc.h"
#include "document/testing_host.h"
#include "page/page_files.h"

namespace {

// Reads a little-endian number: the bytes 36 04 00 00 (hex) give 54 + 4 * 256 = 1078. The top byte
// is made unsigned first, because shifting 128 or more by 24 would reach the sign bit of an int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class DocumentTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Written once in initTestCase and shared, so tests must only read it; a test that changes its
  // source makes its own file.
  QString reportPath_;

  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Gives null when opening fails, so callers check the result before using it. The host must
  // outlive the document, which still reports to it when destroyed.
  std::unique_ptr<CPelmoraDoc> Open(TestingHost& host) {
    auto doc = std::make_unique<CPelmoraDoc>(host, FakeRender);
    if (!doc->OnOpenDocument(reportPath_)) return nullptr;
    return doc;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // The explicit length of 40 takes in the zero byte: 36 characters of text, the bytes 0, 1 and
    // 2, and the literal's own terminator. A copy that stopped at the first zero would be noticed.
    reportPath_ = WriteTestFile(Path("report.kxr"), QByteArray("a report's bytes, copied as they are\0\1\2", 40));
  }

  void openFailures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << Path("missing.kxr") << "No such file or directory";
    QTest::newRow("empty file") << WriteTestFile(Path("empty.kxr"), {}) << "too short to be a report";
    QTest::newRow("refused by the renderer") << WriteTestFile(Path("bad.kxr"), "BAD report") << "not a valid report";
    QTest::newRow("a folder") << dir_.path() << "Is a directory";
    // Neither is read: a FIFO without a writer would block, a large file fill the memory.
    const QString fifo = Path("fifo.kxr");
    if (!QFileInfo::exists(fifo)) QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QTest::newRow("a FIFO") << fifo << "not a regular file";
    QFile large(Path("large.kxr"));
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize((64 << 20) + 1));  // sparse
    QTest::newRow("over 64 MiB") << large.fileName() << "too large to be a report";
  }
  void openFailures() {
    QFETCH(QString, path);
    QFETCH(QString, reason);
    TestingHost host;
    {
      CPelmoraDoc doc(host, FakeRender);
      QVERIFY(!doc.OnOpenDocument(path));
      QVERIFY(!doc.Loaded());
      QVERIFY(!doc.HasPage());
      QCOMPARE(host.openReportCount, 1);
    }
    QCOMPARE(host.openReportCount, 0);
    QCOMPARE(host.messages.size(), 1);
    QCOMPARE(host.messages[0].first, "There was an error loading this document:\n" + path + "\n" + reason);
    QCOMPARE(host.messages[0].second, MessageIcon::Stop);
  }

  void openRendersAtTheSettingsDepth() {
    // Mode 0 gives the grey page; 5, which is no entry of the Options dialog, must give eight bits
    // just as 1 does.
    for (int mode : {0, 1, 5}) {
      TestingHost host;
      host.colorMode = mode;
      auto doc = Open(host);
      QVERIFY(doc);
      QVERIFY(doc->Loaded());
      QCOMPARE(doc->EightBit(), mode != 0);
      QCOMPARE(doc->Width(), 2400);
      QCOMPARE(doc->Height(), 3150);
      QVERIFY(host.messages.isEmpty());
      // Page row 0 is the last row in memory: the top-left pixel is black.
      const QImage top = doc->PageRegion(QRect(0, 0, 3, 1));
      QCOMPARE(top.pixel(0, 0), qRgb(0, 0, 0));
      QCOMPARE(top.pixel(1, 0), qRgb(255, 255, 255));
      QCOMPARE(doc->PageRegion(QRect(0, 3149, 1, 1)).pixel(0, 0), qRgb(255, 255, 255));
      // Columns run from 0 to 2399, so this region lies wholly outside the page and gives a null
      // image.
      QVERIFY(doc->PageRegion(QRect(2400, 0, 5, 5)).isNull());
    }
  }

  void displayBitmapCache() {
    TestingHost host;
    auto doc = Open(host);
    QVERIFY(doc);
    const QImage fit = doc->PrepareDisplayBitmap(457, 600);
    QCOMPARE(fit.size(), QSize(457, 600));
    // A size asked again, also after another size, is not scaled again and
    // is the same image; the least recently used size leaves the cache.
    QCOMPARE(doc->PrepareDisplayBitmap(2600, 3413).size(), QSize(2600, 3413));
    // Two different sizes so far, hence two builds.
    QCOMPARE(doc->DisplayBuilds(), 2);
    // Equal addresses show that the pixels are shared with the first image and not merely equal.
    QCOMPARE(doc->PrepareDisplayBitmap(457, 600).constBits(), fit.constBits());
    QCOMPARE(doc->DisplayBuilds(), 2);
    // The reduction is the area average: the top half holds black dots,
    // the bottom half is white.
    const QImage half = doc->PrepareDisplayBitmap(1200, 1575);
    QCOMPARE(half.pixel(0, 1574), qRgb(255, 255, 255));
    // A pixel that averages black dots with white is darker than white; the exact value is left to
    // the reduction test.
    QVERIFY(qRed(half.pixel(0, 0)) < 255);
    QCOMPARE(doc->DisplayBuilds(), 3);
    // The cache holds three sizes. 2600 x 3413 was last used before 457 x 600 was asked again, so
    // this fourth size pushes it out. Building this one makes four, and building 2600 x 3413 anew
    // makes five.
    doc->PrepareDisplayBitmap(600, 788);
    doc->PrepareDisplayBitmap(2600, 3413);  // dropped by the fourth size
    QCOMPARE(doc->DisplayBuilds(), 5);
    // An image handed out stays whole after its size left the cache.
    QCOMPARE(fit.size(), QSize(457, 600));
    // A size without area gives a null image rather than a failure.
    QVERIFY(doc->PrepareDisplayBitmap(0, 600).isNull());
  }

  // The screen image is the page library's reduction, row for row and pixel
  // for pixel, in both depths; widths of one and two pixels and odd widths
  // check the last pixel of a row, which is converted on its own.
  void displayBitmapIsTheReduction_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    for (int mode : {1, 0}) {
      const char* depth = mode ? "colour" : "grey";
      for (QSize size : {QSize(457, 600), QSize(1, 1), QSize(2, 3), QSize(799, 1049), QSize(800, 1050)})
        QTest::addRow("%s %dx%d", depth, size.width(), size.height()) << mode << size;
    }
  }
  void displayBitmapIsTheReduction() {
    QFETCH(int, mode);
    QFETCH(QSize, size);
    TestingHost host;
    host.colorMode = mode;
    auto doc = Open(host);
    QVERIFY(doc);
    // The expected image is made here without the document: the same fake renderer fills a raster
    // of the right depth and the page library reduces it.
    std::vector<uint8_t> raster(pelmora::page::ImageBytes(mode != 0));
    // The renderer gets other bytes here than the document's report, so the comparison relies on
    // it drawing the same page for both. 0 is its success result.
    QCOMPARE(FakeRender(raster.data(), reinterpret_cast<const uint8_t*>("page"), 4, mode), int16_t{0});
    pelmora::page::RgbImage reduced;
    QVERIFY(pelmora::page::AverageDownscale(raster.data(), mode != 0, size.width(), size.height(), reduced, 1));
    const QImage shown = doc->PrepareDisplayBitmap(size.width(), size.height());
    QCOMPARE(shown.size(), size);
    for (int y = 0; y < size.height(); ++y) {
      // The reduced image is stored bottom row first: at height 600, screen row 0 is row 599 in
      // memory. Rows are stride bytes apart, which may be more than three times the width.
      const uint8_t* src = reduced.pixels.data() + static_cast<size_t>(size.height() - 1 - y) * reduced.stride;
      for (int x = 0; x < size.width(); ++x, src += 3)
        QCOMPARE(shown.pixel(x, y), qRgb(src[2], src[1], src[0]));
    }
  }

  void saveAsFilters_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("suffix");
    const QString kxr = "Holvard (*.kxr)", bmp = "Windows bitmap (*.bmp)", pdf = "PDF document (*.pdf)",
                  png = "PNG image (*.png)", all = "All Files (*)";
    QTest::newRow("bmp") << "bmp" << QStringList{bmp, kxr, pdf, png, all} << "bmp";
    QTest::newRow("BMP is not bmp") << "BMP" << QStringList{kxr, bmp, pdf, png, all} << "kxr";
    QTest::newRow("kxr (the default)") << "kxr" << QStringList{kxr, bmp, pdf, png, all} << "kxr";
    QTest::newRow("pdf") << "pdf" << QStringList{pdf, kxr, bmp, png, all} << "pdf";
    QTest::newRow("png") << "png" << QStringList{png, kxr, bmp, pdf, all} << "png";
    QTest::newRow("PDF is pdf") << "PDF" << QStringList{pdf, kxr, bmp, png, all} << "pdf";
    QTest::newRow("Png is png") << "Png" << QStringList{png, kxr, bmp, pdf, all} << "png";
    QTest::newRow("empty") << "" << QStringList{kxr, bmp, pdf, png, all} << "kxr";
  }
  void saveAsFilters() {
    QFETCH(QString, previous);
    QFETCH(QStringList, filters);
    QFETCH(QString, suffix);
    TestingHost host;
    host.previousExt = previous;
    host.saveFolder = "/some/images";
    auto doc = Open(host);
    QVERIFY(doc);
    doc->OnFileSaveAs();  // the dialog answers Cancel
    QCOMPARE(host.saveRequests.size(), 1);
    QCOMPARE(host.saveRequests[0].filters, filters);
    QCOMPARE(host.saveRequests[0].defaultSuffix, suffix);
    QCOMPARE(host.saveRequests[0].folder, QString("/some/images"));
    QCOMPARE(host.previousExt, previous);  // Cancel stores nothing
    for (const QString& f : filters) QCOMPARE(FilterSuffix(f), f == filters.last() ? QString() : f.mid(f.size() - 4, 3));
  }

  void savePdfAndPngFiles_data() {
    QTest::addColumn<int>("colorMode");
    QTest::newRow("grey") << 0;
    QTest::newRow("colour") << 1;
  }
  void savePdfAndPngFiles() {
    QFETCH(int, colorMode);
    TestingHost host;
    host.colorMode = colorMode;
    auto doc = Open(host);
    QVERIFY(doc);
    // PNG: the page's own pixels and palette; the extension in any case.
    for (const QString ext : {"png", "PNG", "Png"}) {
      const QString png = Path(QString("page%1.%2").arg(colorMode).arg(ext));
      doc->SaveAsTo(png);
      QVERIFY(host.messages.isEmpty());
      QCOMPARE(host.previousExt, ext);  // as typed
      const QImage read(png, "png");
      QCOMPARE(read.size(), QSize(2400, 3150));
      QCOMPARE(read.convertToFormat(QImage::Format_RGB32), doc->PageImage().convertToFormat(QImage::Format_RGB32));
    }
    // PDF: one page of 8 x 10.5 inches holding the page as one 2400 x 3150 image.
    for (const QString ext : {"pdf", "PDF"}) {
      const QString pdf = Path(QString("page%1.%2").arg(colorMode).arg(ext));
      doc->SaveAsTo(pdf);
      QVERIFY(host.messages.isEmpty());
      QCOMPARE(host.previousExt, ext);
      QVERIFY(ReadAll(pdf).startsWith("%PDF-"));
      if (QStandardPaths::findExecutable("pdfimages").isEmpty()) continue;
      QProcess images;
      images.start("pdfimages", {"-list", pdf});
      QVERIFY(images.waitForFinished(60000));
      const QString list = QString::fromLatin1(images.readAllStandardOutput());
      QVERIFY2(list.contains(QRegularExpression("\\b2400\\s+3150\\b")), qPrintable(list));
    }
  }

  // Save As PDF carries the page's text under the image, as pelmora-render's
  // PDF does: pdftotext reads the page's words.
  void savedPdfCarriesThePageText() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed");
    TestingHost host;
    CPelmoraDoc doc(host);  // the real renderer, on a sample
    QVERIFY(doc.OnOpenDocument(QStringLiteral(PELMORA_SAMPLES_DIR "/arterial.kxr")));
    QVERIFY(!doc.Text().texts.empty());
    const QString pdf = Path("text.pdf");
    doc.SaveAsTo(pdf);
    QVERIFY(host.messages.isEmpty());
    QProcess text;
    text.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    QVERIFY(text.waitForFinished(60000));
    const QRegularExpression blanks("\\s+");
    // The same words; pdftotext orders them by its own reading of the layout.
    QStringList read = QString::fromUtf8(text.readAllStandardOutput()).split(blanks, Qt::SkipEmptyParts);
    QStringList expected = QString::fromStdU32String(doc.Text().reading).split(blanks, Qt::SkipEmptyParts);
    QVERIFY(!expected.isEmpty());
    read.sort();
    expected.sort();
    QCOMPARE(read, expected);
  }

  void saveBitmapFile_data() {
    QTest::addColumn<int>("colorMode");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("colours");
    // The sizes are 1078 bytes before the pixels plus the page: 2400 * 3150 = 7560000 pixels, at
    // half a byte each in grey (3780000) and one byte in colour. The 1078 are a 14-byte file
    // header, a 40-byte info header and 256 palette entries of 4 bytes.
    QTest::newRow("grey") << 0 << qint64(3781078) << 16;
    QTest::newRow("colour") << 1 << qint64(7561078) << 40;
  }
  void saveBitmapFile() {
    QFETCH(int, colorMode);
    QFETCH(qint64, size);
    QFETCH(int, colours);
    TestingHost host;
    host.colorMode = colorMode;
    auto doc = Open(host);
    QVERIFY(doc);
    const QString out = Path(QString("page%1.bmp").arg(colorMode));
    doc->SaveAsTo(out);
    QVERIFY(host.messages.isEmpty());
    QCOMPARE(host.previousExt, QString("bmp"));
    const QByteArray f = ReadAll(out);
    QCOMPARE(f.size(), size);
    const auto* b = reinterpret_cast<const uint8_t*>(f.constData());
    QCOMPARE(b[0], uint8_t('B'));
    QCOMPARE(b[1], uint8_t('M'));
    QCOMPARE(Le32(b + 2), uint32_t(size));
    QCOMPARE(Le32(b + 6), 0u);
    QCOMPARE(Le32(b + 10), 1078u);
    // The number of colours used stands 32 bytes into the info header, which follows the 14-byte
    // file header. It is 16 or 40, although the pixels start at 1078 in both cases.
    QCOMPARE(Le32(b + 14 + 32), uint32_t(colours));
    QVERIFY(std::equal(doc->BitmapInfo().begin(), doc->BitmapInfo().end(), b + 14));
    // The pixels must be the document's own bytes, in the same row order as in memory.
    QVERIFY(std::equal(doc->Pixels(), doc->Pixels() + doc->ImageBytes(), b + 1078));
    if (QStandardPaths::findExecutable("identify").isEmpty()) return;
    QProcess identify;
    identify.start("identify", {"-format", "%m %w %h", out});
    QVERIFY(identify.waitForFinished(60000));
    const QString id = QString::fromLatin1(identify.readAllStandardOutput()).trimmed();
    // Both names are accepted, since identify may report either for a bitmap file.
    QVERIFY2(id == "BMP 2400 3150" || id == "BMP3 2400 3150", qPrintable(id));
  }

  void saveReportCopy_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    // Only a lower-case bmp, pdf or png ending converts the page; other names get a copy of the
    // report. The extension is stored with its case kept, and is empty for a name without a dot or
    // with nothing after it.
    QTest::newRow("upper-case BMP") << "copy.BMP" << "BMP";
    QTest::newRow("txt") << "copy.txt" << "txt";
    QTest::newRow("kxr") << "copy.kxr" << "kxr";
    QTest::newRow("no extension") << "copy" << "";
    QTest::newRow("trailing dot") << "copy2." << "";
  }
  void saveReportCopy() {
    QFETCH(QString, name);
    QFETCH(QString, ext);
    TestingHost host;
    auto doc = Open(host);
    QVERIFY(doc);
    // Over a longer file: exactly the report's bytes remain.
    const QString out = WriteTestFile(Path(name), QByteArray(5000, 'x'));
    // Makes the host's save dialog answer with this path, so the test covers the way from the menu
    // command through the dialog to the file.
    host.saveAnswer = out;
    doc->OnFileSaveAs();
    QVERIFY(host.messages.isEmpty());
    QCOMPARE(host.previousExt, ext);
    QCOMPARE(ReadAll(out), ReadAll(reportPath_));
  }

  void saveReportCopyFromReadOnlySource() {
    TestingHost host;
    const QString source = WriteTestFile(Path("readonly.kxr"), "read-only report");
    auto doc = std::make_unique<CPelmoraDoc>(host, FakeRender);
    QVERIFY(doc->OnOpenDocument(source));
    // Write permission is taken away only after opening, so the copy has to manage with reading
    // its source.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup);
    doc->SaveAsTo(Path("fromreadonly.kxr"));
    QVERIFY(host.messages.isEmpty());
    QCOMPARE(ReadAll(Path("fromreadonly.kxr")), QByteArray("read-only report"));
  }

  // The copy reads the report's file by its own bytes, and refuses what has
  // taken its place without waiting on it.
  void saveReportCopyByTheNamesOwnBytes() {
    TestingHost host;
    const QByteArray raw = QFile::encodeName(dir_.path()) + "/caf\xe9.kxr";
    QFile::copy(reportPath_, Path("renamed.kxr"));
    QCOMPARE(::rename(QFile::encodeName(Path("renamed.kxr")).constData(), raw.constData()), 0);
    auto doc = std::make_unique<CPelmoraDoc>(host, FakeRender);
    QVERIFY(doc->OnOpenDocument(pelmora::DecodeLocalName(raw.toStdString())));
    doc->SaveAsTo(Path("fromlatin1.kxr"));
    QVERIFY(host.messages.isEmpty());
    QCOMPARE(ReadAll(Path("fromlatin1.kxr")), ReadAll(reportPath_));

    QCOMPARE(::unlink(raw.constData()), 0);
    QCOMPARE(::mkfifo(raw.constData(), 0600), 0);
    doc->SaveAsTo(Path("fromfifo.kxr"));
    QCOMPARE(host.messages.size(), 1);
    QCOMPARE(host.messages[0].first, "Could not read file\n" + pelmora::DecodeLocalName(raw.toStdString()) +
                                         "\nnot a regular file");
    QVERIFY(!QFileInfo::exists(Path("fromfifo.kxr")));
    ::unlink(raw.constData());  // a name QTemporaryDir cannot spell
  }

  void saveFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    // A failed bitmap names its file and shows the Stop icon; a failed copy has a fixed text and
    // no icon.
    QTest::newRow("bitmap") << "fail.bmp" << "There was an error writing the file\n%1" << int(MessageIcon::Stop);
    QTest::newRow("report copy") << "fail.kxr" << "Could not write file" << int(MessageIcon::None);
  }
  void saveFailures() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(int, icon);
    TestingHost host;
    host.colorMode = 0;
    auto doc = Open(host);
    QVERIFY(doc);
    const QString out = WriteTestFile(Path(name), "the old file");
    // A file size limit below the bitmap makes the write fail part way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit low = old;
    // Each limit lies below what is written: 100000 against 3781078 bytes of grey bitmap, 10
    // against the report's 40. Only the soft limit is lowered, so it can be raised again.
    low.rlim_cur = name.endsWith(".bmp") ? 100000 : 10;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &low), 0);
    doc->SaveAsTo(out);
    // Restored before the checks, because a failed QCOMPARE leaves the function at once and the
    // later tests would then run under the low limit.
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(host.messages.size(), 1);
    QCOMPARE(host.messages[0].first, message.contains("%1") ? message.arg(out) : message);
    QCOMPARE(int(host.messages[0].second), icon);
    // The old bytes survive only if the new file is completed elsewhere before it takes the old
    // one's place.
    QCOMPARE(ReadAll(out), QByteArray("the old file"));
    // No partial file is left beside it.
    const QStringList left = QDir(dir_.path()).entryList({"*" + name + "*"}, QDir::Files | QDir::Hidden);
    // The pattern allows for text before and after the name, and hidden files are listed too, so a
    // leftover temporary file named after the target would appear here.
    QCOMPARE(left, QStringList{name});
    // The extension is remembered even though the save failed.
    QCOMPARE(host.previousExt, QFileInfo(name).suffix());
  }

  // Only a regular file is replaced; a link to one is followed and stays a link.
  void saveOverWhatIsNotARegularFile_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("message");
    QTest::newRow("bitmap") << "bmp" << "There was an error writing the file\n%1";
    QTest::newRow("report copy") << "kxr" << "Could not write file";
  }
  void saveOverWhatIsNotARegularFile() {
    QFETCH(QString, ext);
    QFETCH(QString, message);
    TestingHost host;
    host.colorMode = 0;
    auto doc = Open(host);
    QVERIFY(doc);
    const QString fifo = Path("destination-fifo." + ext);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = Path("folder." + ext);
    QVERIFY(QDir().mkdir(folder));
    // The messages are cleared for each destination, so each refusal must bring exactly one of its
    // own.
    for (const QString& refused : {fifo, folder}) {
      host.messages.clear();
      doc->SaveAsTo(refused);
      QCOMPARE(host.messages.size(), 1);
      QCOMPARE(host.messages[0].first, message.contains("%1") ? message.arg(refused) : message);
    }
    // The FIFO must still be there as a FIFO, neither replaced by a regular file nor removed.
    QCOMPARE(QFileInfo(fifo).isFile(), false);
    QVERIFY(QFileInfo(fifo).exists());
    QVERIFY(QFileInfo(folder).isDir());

    const QString target = WriteTestFile(Path("target." + ext), "old");
    const QString link = Path("link." + ext);
    // The link holds a relative name, which is resolved from the link's own folder.
    QVERIFY(QFile::link("target." + ext, link));
    host.messages.clear();
    doc->SaveAsTo(link);
    QVERIFY(host.messages.isEmpty());
    QVERIFY(QFileInfo(link).isSymLink());
    // The old content was three bytes, so anything longer shows that the save reached the target
    // through the link.
    QVERIFY(ReadAll(target).size() > 3);
  }

  // The report's file deleted (or made unreadable) since it was opened: the
  // copy says that the report could not be read, naming it and why.
  void saveReportCopyOfADeletedReport() {
    TestingHost host;
    const QString source = WriteTestFile(Path("deleted.kxr"), "a report deleted after it was opened");
    auto doc = std::make_unique<CPelmoraDoc>(host, FakeRender);
    QVERIFY(doc->OnOpenDocument(source));
    QVERIFY(QFile::remove(source));
    doc->SaveAsTo(Path("fromdeleted.kxr"));
    QCOMPARE(host.messages.size(), 1);
    QCOMPARE(host.messages[0].first, "Could not read file\n" + source + "\nNo such file or directory");
    QCOMPARE(int(host.messages[0].second), int(MessageIcon::None));
    QVERIFY(!QFileInfo::exists(Path("fromdeleted.kxr")));
  }

  void saveIntoMissingFolder() {
    TestingHost host;
    auto doc = Open(host);
    QVERIFY(doc);
    // Saving does not create missing folders; it fails with the usual message for a copy.
    doc->SaveAsTo(Path("no/such/folder/copy.kxr"));
    QCOMPARE(host.messages.size(), 1);
    QCOMPARE(host.messages[0].first, QString("Could not write file"));
  }

  void saveAsNeedsALoadedPage() {
    TestingHost host;
    CPelmoraDoc doc(host, FakeRender);
    CCmdUI ui(57604);
    // The document must claim the command and disable it, since returning false would pass the
    // question on to the next target.
    QVERIFY(doc.OnUpdateCmdUI(ui));
    QVERIFY(!ui.Enabled());
    // Called without the update pass, so the command itself has to check for a page and not open
    // the dialog.
    doc.OnFileSaveAs();
    QVERIFY(host.saveRequests.isEmpty());
    auto loaded = Open(host);
    CCmdUI ui2(57604);
    QVERIFY(loaded->OnUpdateCmdUI(ui2));
    QVERIFY(ui2.Enabled());
  }

  void copy_data() {
    QTest::addColumn<int>("colorMode");
    QTest::addColumn<int>("blockSize");
    // The block is a 40-byte header, the colour table and the pixels: 16 entries of 4 bytes make
    // 64 in grey, 40 entries make 160 in colour. Unlike the file, it has no file header and no
    // unused entries.
    QTest::newRow("grey") << 0 << 40 + 64 + 3780000;
    QTest::newRow("colour") << 1 << 40 + 160 + 7560000;
  }
  void copy() {
    QFETCH(int, colorMode);
    QFETCH(int, blockSize);
    TestingHost host;
    host.colorMode = colorMode;
    auto doc = Open(host);
    QVERIFY(doc);
    doc->OnEditCopy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    const QByteArray block = data->data(kPackedBitmapMime);
    QCOMPARE(block.size(), blockSize);
    const auto* b = reinterpret_cast<const uint8_t*>(block.constData());
    // What precedes the pixels, 104 bytes in grey and 200 in colour, must match the start of the
    // document's bitmap info.
    QVERIFY(std::equal(b, b + blockSize - int(doc->ImageBytes()), doc->BitmapInfo().begin()));
    QVERIFY(std::equal(doc->Pixels(), doc->Pixels() + doc->ImageBytes(),
                       b + blockSize - doc->ImageBytes()));
    // The same copy also offers an ordinary image. Its black top-left pixel shows that the rows,
    // stored bottom first, were turned the right way up.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    QCOMPARE(image.size(), QSize(2400, 3150));
    QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
  }
};

// Creates the GUI application object that the clipboard needs, then runs the slots in the order
// they are declared.
QTEST_MAIN(DocumentTest)
#include "document_test.moc"
