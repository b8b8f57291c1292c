// SPDX-License-Identifier: Apache-2.0
#include "dialogs/options_dialog.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/dialog_units.h"

namespace {

// The default folder browser; it returns an empty string when the user cancels, which Browse takes
// as no choice.
QString BrowseWithFileDialog(QWidget* owner, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

// An index outside the list becomes -1, which clears the selection: 4 in a list of four entries
// shows nothing.
void Select(QComboBox* list, int index) { list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1); }

}  // namespace

COptionsDialog::COptionsDialog(QWidget* parent) : QDialog(parent), browseFolder(BrowseWithFileDialog) {
  setWindowTitle(QCoreApplication::translate("options_dialog", "Options"));
  auto label = [this](const char* text, int x, int y, int w, int h, QWidget* buddy) {
    auto* l = new QLabel(QCoreApplication::translate("options_dialog", text), this);
    l->setBuddy(buddy);
    const QRect r = DialogRect(this, x, y, w, h);
    PlaceControl(l, QRect(r.x(), r.y(), std::max(r.width(), l->sizeHint().width()), r.height()));
    return l;
  };
  auto list = [this](int id, std::initializer_list<const char*> entries, int x, int y, int w) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::number(id));
    for (const char* e : entries) c->addItem(QCoreApplication::translate("options_dialog", e));
    const QRect r = DialogRect(this, x, y, w, 12);
    PlaceControl(c, QRect(r.x(), r.y(), std::max(r.width(), c->sizeHint().width()), r.height()));
    return c;
  };
  archiveEdit = new QLineEdit(this);
  archiveEdit->setObjectName(QStringLiteral("1013"));
  PlaceControl(archiveEdit, DialogRect(this, 7, 21, 270, 12));
  archiveBrowse = new QPushButton(QStringLiteral(">>"), this);
  archiveBrowse->setObjectName(QStringLiteral("1014"));
  archiveBrowse->setAutoDefault(false);
  PlaceControl(archiveBrowse, DialogRect(this, 283, 21, 17, 13));
  imagesEdit = new QLineEdit(this);
  imagesEdit->setObjectName(QStringLiteral("1015"));
  PlaceControl(imagesEdit, DialogRect(this, 7, 61, 270, 12));
  imagesBrowse = new QPushButton(QStringLiteral(">>"), this);
  imagesBrowse->setObjectName(QStringLiteral("1016"));
  imagesBrowse->setAutoDefault(false);
  PlaceControl(imagesBrowse, DialogRect(this, 283, 61, 17, 13));
  zoomList = list(1017, {QT_TRANSLATE_NOOP("options_dialog", "Zoom 100%"), QT_TRANSLATE_NOOP("options_dialog", "Fit to window"), QT_TRANSLATE_NOOP("options_dialog", "Fit to width"), QT_TRANSLATE_NOOP("options_dialog", "Fit to height")}, 168, 84, 66);
  colorList = list(1018, {QT_TRANSLATE_NOOP("options_dialog", "Black&White"), QT_TRANSLATE_NOOP("options_dialog", "Color")}, 169, 104, 66);
  documentList = list(1019, {QT_TRANSLATE_NOOP("options_dialog", "Single"), QT_TRANSLATE_NOOP("options_dialog", "Multiple")}, 170, 126, 66);
  label(QT_TRANSLATE_NOOP("options_dialog", "Path to &archive (where Patient Data is located):"), 7, 7, 150, 8, archiveEdit);
  label(QT_TRANSLATE_NOOP("options_dialog", "Default path for &saving:"), 7, 46, 74, 8, imagesEdit);
  QLabel* listLabels[3] = {label(QT_TRANSLATE_NOOP("options_dialog", "Default zoom mode for newly opened documents:"), 7, 87, 156, 8, zoomList),
                           label(QT_TRANSLATE_NOOP("options_dialog", "Number of colors to display and save bitmaps:"), 7, 106, 156, 10, colorList),
                           label(QT_TRANSLATE_NOOP("options_dialog", "Number of Documents allowed open:"), 7, 129, 156, 10, documentList)};
  // A font wider than the layout's units would push the labels under the
  // lists: the lists then move right of the longest label.
  int labelsRight = 0;
  for (QLabel* l : listLabels) labelsRight = std::max(labelsRight, l->geometry().right());
  const int gap = DialogRect(this, 0, 0, 4, 0).width();
  for (QComboBox* c : {zoomList, colorList, documentList})
    if (c->x() < labelsRight + gap) c->move(labelsRight + gap, c->y());
  auto* ok = new QPushButton(QCoreApplication::translate("options_dialog", "OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  PlaceControl(ok, DialogRect(this, 95, 149, 50, 14));
  auto* cancel = new QPushButton(QCoreApplication::translate("options_dialog", "Cancel"), this);
  cancel->setObjectName(QStringLiteral("2"));
  cancel->setAutoDefault(false);
  PlaceControl(cancel, DialogRect(this, 161, 149, 50, 14));
  connect(ok, &QPushButton::clicked, this, &COptionsDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &COptionsDialog::reject);
  connect(archiveBrowse, &QPushButton::clicked, this, [this] { Browse(archiveEdit); });
  connect(imagesBrowse, &QPushButton::clicked, this, [this] { Browse(imagesEdit); });
  QSize size = DialogRect(this, 0, 0, 307, 170).size();
  for (QWidget* w : findChildren<QWidget*>()) size.setWidth(std::max(size.width(), w->geometry().right() + gap + 1));
  setFixedSize(size);
  // Tab order as the controls appear.
  setTabOrder(archiveEdit, archiveBrowse);
  setTabOrder(archiveBrowse, imagesEdit);
  setTabOrder(imagesEdit, imagesBrowse);
  setTabOrder(imagesBrowse, zoomList);
  setTabOrder(zoomList, colorList);
  setTabOrder(colorList, documentList);
  setTabOrder(documentList, ok);
  setTabOrder(ok, cancel);
}

void COptionsDialog::OnInitDialog() {
  Select(zoomList, values.zoom);
  imagesEdit->setText(values.images);
  archiveEdit->setText(values.archive);
  Select(colorList, values.colors);
  Select(documentList, values.documents);
}

void COptionsDialog::OnOK() {
  values.zoom = zoomList->currentIndex();
  values.colors = colorList->currentIndex();
  values.images = imagesEdit->text();
  values.archive = archiveEdit->text();
  values.documents = documentList->currentIndex();
}

void COptionsDialog::accept() {
  // Read before the base class ends the dialog, so values are up to date when exec returns to
  // DoModal's caller.
  OnOK();
  QDialog::accept();
}

// Returns QDialog's result code; values hold the user's choices only when it is Accepted.
int COptionsDialog::DoModal() {
  OnInitDialog();
  return exec();
}

void COptionsDialog::Browse(QLineEdit* edit) {
  // Paths longer than the folder browser's 259 characters are cut there.
  const QString start = edit->text().left(259);
  const QString chosen = browseFolder ? browseFolder(this, QCoreApplication::translate("options_dialog", "Browse"), start) : QString();
  if (!chosen.isEmpty()) edit->setText(chosen.left(259));
}
