// SPDX-License-Identifier: Apache-2.0
// The Options dialog: archive folder, default save folder, zoom mode for
// newly opened reports, colour mode and document mode.
#pragma once
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

class COptionsDialog : public QDialog {
  Q_OBJECT
 public:
  struct Values {
    QString archive;     // edit 1013
    QString images;      // edit 1015
    int zoom = 0;        // list 1017
    int colors = 1;      // list 1018
    int documents = 1;   // list 1019
  };
  // Opens a folder browser with a title and a folder to preselect (empty:
  // none); returns the chosen folder or an empty string.
  using FolderBrowser = std::function<QString(QWidget* owner, const QString& title, const QString& start)>;

  explicit COptionsDialog(QWidget* parent = nullptr);

  Values values;
  FolderBrowser browseFolder;

  // Fills the controls from values (a value without an entry leaves its
  // list without a selection).
  void OnInitDialog();
  // Reads the controls into values; a list without a selection gives -1.
  void OnOK();
  // Fills the controls, runs the dialog, and on OK reads them back.
  int DoModal();

  QLineEdit* archiveEdit = nullptr;
  QLineEdit* imagesEdit = nullptr;
  QPushButton* archiveBrowse = nullptr;
  QPushButton* imagesBrowse = nullptr;
  QComboBox* zoomList = nullptr;
  QComboBox* colorList = nullptr;
  QComboBox* documentList = nullptr;

  void accept() override;

 private:
  void Browse(QLineEdit* edit);
};
