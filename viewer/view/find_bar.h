// SPDX-License-Identifier: Apache-2.0
// The find bar of a report view: a query field, previous and next, where the
// current match stands ("3 of 7", "not found") and a close button. It only
// reports what the user does; the view finds and shows the matches.
#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

class CFindBar : public QWidget {
  Q_OBJECT
 public:
  explicit CFindBar(QWidget* parent = nullptr);

  QString Query() const;
  // Shows where the current match stands: index of count (index from 0;
  // -1 with count 0 and a query: "not found"; nothing without a query).
  void SetPosition(int index, int count);
  // Puts the focus into the query field with its text selected.
  void FocusQuery();
  QLineEdit* Field() const { return field_; }

 signals:
  void QueryChanged(const QString& query);
  void Next();
  void Previous();
  void Closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* field_;
  QToolButton* previous_;
  QToolButton* next_;
  QLabel* position_;
};
