// Copy and Save As: the page to the clipboard, to a bitmap file, or the
// report file copied byte for byte.
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>

#include "document/page_export.h"
#include "document/pelmora_doc.h"

void CPelmoraDoc::OnEditCopy() {
  if (!pixels_) return;
  auto* data = new QMimeData;
  const std::vector<uint8_t> block = pagebits::PackedBitmap(info_, pixels_.get());
  data->setData(QString::fromLatin1(kPackedBitmapMime),
                QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
  // The same page as an ordinary image, for programs that do not know the block.
  data->setImageData(PageImage());
  QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it now
}

QStringList SaveAsFilters(const QString& previousExt) {
  const QString bmp = QStringLiteral("Windows bitmap (*.bmp)");
  const QString kxr = QStringLiteral("Holvard (*.kxr)");
  const QString all = QStringLiteral("All Files (*.*)");
  if (previousExt == QLatin1String("bmp")) return {bmp, kxr, all};
  return {kxr, bmp, all};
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
  request.defaultSuffix = host_.PreviousExt() == QLatin1String("bmp") ? QStringLiteral("bmp") : QStringLiteral("kxr");
  request.folder = host_.SaveFolder();
  const QString path = host_.GetSaveFileName(request);
  if (path.isEmpty()) return;
  SaveAsTo(path);
}

void CPelmoraDoc::SaveAsTo(const QString& path) {
  const QString ext = ExtensionOf(path);
  host_.SavePreviousExt(ext);  // kept whatever happens next
  if (ext == QLatin1String("bmp"))
    WriteBitmapFile(path);
  else
    CopyReportFile(path);
}

// Both writers go through a temporary file in the destination folder that
// replaces the destination only once it is complete: a failed write leaves
// the old file as it was and removes the partial one. The files are written
// unbuffered: a buffered short write (a full disk, a file size limit) would
// otherwise go unnoticed by the final commit.
void CPelmoraDoc::WriteBitmapFile(const QString& path) {
  QSaveFile file(path);
  bool ok = pixels_ != nullptr && file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  if (ok) {
    const auto header = pagebits::BitmapFileHeader(info_);
    ok = file.write(reinterpret_cast<const char*>(header.data()), header.size()) == qint64(header.size()) &&
         file.write(reinterpret_cast<const char*>(info_.bytes.data()), info_.bytes.size()) ==
             qint64(info_.bytes.size()) &&
         file.write(reinterpret_cast<const char*>(pixels_.get()), info_.imageSize) == qint64(info_.imageSize);
  }
  ok = ok && file.commit();
  if (!ok) {
    file.cancelWriting();
    host_.ShowMessage(QStringLiteral("There was an error writing the file\n%1").arg(path), MessageIcon::Stop);
  }
}

void CPelmoraDoc::CopyReportFile(const QString& path) {
  // The copy comes from the file on disk, opened read-only so that a report
  // on read-only media or without write permission can still be copied.
  QFile source(PathName());
  if (!source.open(QIODevice::ReadOnly)) {
    host_.ShowMessage(QStringLiteral("Could not write file"), MessageIcon::None);
    return;
  }
  QByteArray bytes;
  try {
    bytes = source.readAll();
  } catch (const std::bad_alloc&) {
    host_.ShowMessage(QStringLiteral("Could not write file"), MessageIcon::None);
    return;
  }
  if (source.error() != QFileDevice::NoError || bytes.size() != source.size()) {
    host_.ShowMessage(QStringLiteral("Could not read file"), MessageIcon::None);
    return;
  }
  source.close();
  QSaveFile dest(path);
  const bool ok = dest.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && dest.write(bytes) == bytes.size() && dest.commit();
  if (!ok) {
    dest.cancelWriting();
    host_.ShowMessage(QStringLiteral("Could not write file"), MessageIcon::None);
  }
}
