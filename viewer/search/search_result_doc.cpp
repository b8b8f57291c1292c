// SPDX-License-Identifier: Apache-2.0
#include "search/search_result_doc.h"

#include "resources/command_ids.h"
#include "search/result_view.h"

CSearchResultDoc::CSearchResultDoc(CSearchResultDoc** member) : member_(member) {}

CSearchResultDoc::~CSearchResultDoc() {
  // Another document may already be stored there, and its pointer must survive.
  if (member_ && *member_ == this) *member_ = nullptr;
}

CViewResult* CSearchResultDoc::ResultView() const {
  return Views().isEmpty() ? nullptr : qobject_cast<CViewResult*>(Views().first());
}

bool CSearchResultDoc::OnUpdateCmdUI(CCmdUI& ui) {
  if (ui.Id() == cmd::FileSaveAs) {
    ui.Enable(false);
    return true;
  }
  return CDocument::OnUpdateCmdUI(ui);
}
