// SPDX-License-Identifier: Apache-2.0
#include "document/document.h"

#include <QFileInfo>

#include "resources/command_ids.h"

void CDocument::SetPathName(const QString& path) {
  path_ = path;
  SetTitle(QFileInfo(path).fileName());
}

void CDocument::SetTitle(const QString& title) {
  title_ = title;
  emit TitleChanged();
}

void CDocument::AddView(QWidget* view) {
  if (!views_.contains(view)) views_.append(view);
}

// Also returns true for an unknown view when the list is already empty.
bool CDocument::RemoveView(QWidget* view) {
  views_.removeAll(view);
  return views_.isEmpty();
}

bool CDocument::OnCmdMsg(int id) {
  if (id != cmd::FileClose) return false;
  emit CloseRequested();
  return true;
}

// ui is left as it is, so Close keeps CCmdUI's initial state: enabled and unchecked.
bool CDocument::OnUpdateCmdUI(CCmdUI& ui) { return ui.Id() == cmd::FileClose; }
