// SPDX-License-Identifier: Apache-2.0
// Copy and Save As: the page to the clipboard, to a bitmap, PDF or PNG
// file, or the report file copied byte for byte.
#include <QCoreApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include "document/page_export.h"
#include "archive/local_name.h"
#include "document/pelmora_doc.h"
#include "exchange/pdf/pdf_document.h"
#include "base/file_io.h"
#include "page/read_report.h"

void CPelmoraDoc::OnEditCopy() {
  if (!pixels_) return;
  auto* data = new QMimeData;
  const std::vector<uint8_t> block = pelmora::page::MakePackedBitmap(pixels_.get(), eightBit_);
  data->setData(QString::fromLatin1(kPackedBitmapMime),
                QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
  // The same page as an ordinary image, for programs that do not know the block.
  data->setImageData(PageImage());
  QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it now
}

namespace {

// The file types of Save As, each with the extension its filter lists.
struct SaveAsType {
  const char* filter;
  const char* ext;
};
constexpr SaveAsType kSaveAsTypes[] = {
    {QT_TRANSLATE_NOOP("page_export", "Holvard (*.kxr)"), "kxr"},
    {QT_TRANSLATE_NOOP("page_export", "Windows bitmap (*.bmp)"), "bmp"},
    {QT_TRANSLATE_NOOP("page_export", "PDF document (*.pdf)"), "pdf"},
    {QT_TRANSLATE_NOOP("page_export", "PNG image (*.png)"), "png"},
};

}  // namespace

bool ExtensionIs(const QString& ext, const char* type) {
  // "bmp" exactly (an upper-case BMP copies the report); the types added
  // to it in any case.
  const Qt::CaseSensitivity cs = qstrcmp(type, "pdf") == 0 || qstrcmp(type, "png") == 0 ? Qt::CaseInsensitive
                                                                                        : Qt::CaseSensitive;
  return ext.compare(QLatin1String(type), cs) == 0;
}

QStringList SaveAsFilters(const QString& previousExt) {
  QStringList filters;
  for (const SaveAsType& t : kSaveAsTypes) {
    const QString filter = QCoreApplication::translate("page_export", t.filter);
    if (ExtensionIs(previousExt, t.ext))
      filters.prepend(filter);
    else
      filters.append(filter);
  }
  filters.append(QCoreApplication::translate("page_export", "All Files (*)"));
  return filters;
}

QString FilterSuffix(const QString& filter) {
  for (const SaveAsType& t : kSaveAsTypes)
    if (filter == QCoreApplication::translate("page_export", t.filter)) return QString::fromLatin1(t.ext);
  return QString();
}

QString ExtensionOf(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot + 1);
}

void CPelmoraDoc::OnFileSaveAs() {
  if (!loaded_) return;
  SaveFileRequest request;
  request.filters = SaveAsFilters(host_.PreviousExt());
  request.defaultSuffix = FilterSuffix(request.filters.first());
  request.folder = host_.SaveFolder();
  const QString path = host_.GetSaveFileName(request);
  if (path.isEmpty()) return;
  SaveAsTo(path);
}

void CPelmoraDoc::SaveAsTo(const QString& path) {
  const QString ext = ExtensionOf(path);
  host_.SavePreviousExt(ext);  // kept whatever happens next
  if (ExtensionIs(ext, "bmp"))
    WriteBitmapFile(path);
  else if (ExtensionIs(ext, "pdf"))
    WritePdfFile(path);
  else if (ExtensionIs(ext, "png"))
    WritePngFile(path);
  else
    CopyReportFile(path);
}

// Every writer goes through a temporary file beside the destination that
// replaces it only once complete (pelmora::WriteAtomically): a failed write
// leaves the old file as it was and removes the partial one, and a
// destination that is not a regular file (a FIFO, a device) is refused.
void CPelmoraDoc::WritePageFile(const QString& path, const pelmora::FileWriter& write) {
  const bool ok = pixels_ != nullptr && pelmora::WriteAtomically(pelmora::EncodeLocalName(path).toStdString(), 0666, write).ok();
  if (!ok) {
    host_.ShowMessage(QCoreApplication::translate("page_export", "There was an error writing the file\n%1").arg(path), MessageIcon::Stop);
  }
}

void CPelmoraDoc::WriteBitmapFile(const QString& path) {
  WritePageFile(path, [this](const pelmora::ByteSink& sink) {
    return pelmora::page::WriteBitmapFile(pixels_.get(), eightBit_, sink);
  });
}

void CPelmoraDoc::WritePdfFile(const QString& path) {
  // The page on its own sheet with its text layer, as pelmora-render -f pdf
  // writes it.
  const std::string title = pdfTitle_.empty() ? QFileInfo(PathName()).fileName().toStdString() : pdfTitle_;
  WritePageFile(path, [this, &title](const pelmora::ByteSink& sink) {
    return pelmora::exchange::WritePdf({{pixels_.get(), eightBit_, title, title, &text_}},
                                       pelmora::exchange::Paper::Page, sink);
  });
}

void CPelmoraDoc::WritePngFile(const QString& path) {
  WritePageFile(path, [this](const pelmora::ByteSink& sink) {
    return pelmora::page::WritePagePng(pixels_.get(), eightBit_, sink);
  });
}

void CPelmoraDoc::CopyReportFile(const QString& path) {
  // The copy comes from the file on disk, opened read-only so that a report
  // on read-only media or without write permission can still be copied, and
  // by the name's own bytes. What is no longer a regular report file there
  // (a FIFO put in its place, say) is refused without being read. Whatever
  // keeps it from being read (deleted, replaced, unreadable) is said with
  // the file's name and the reason.
  std::vector<uint8_t> bytes;
  if (const pelmora::Status read = pelmora::page::ReadReport(pelmora::EncodeLocalName(PathName()).toStdString(), bytes);
      !read) {
    host_.ShowMessage(QCoreApplication::translate("page_export", "Could not read file\n%1\n%2")
                          .arg(QDir::toNativeSeparators(PathName()), QString::fromStdString(read.reason())),
                      MessageIcon::None);
    return;
  }
  const pelmora::Status copied =
      pelmora::WriteAtomically(pelmora::EncodeLocalName(path).toStdString(), 0666, bytes.data(), bytes.size());
  if (!copied) {
    host_.ShowMessage(QCoreApplication::translate("page_export", "Could not write file"), MessageIcon::None);
  }
}
