// SPDX-License-Identifier: Apache-2.0
// The document of the search results window: it holds no data (the rows
// live in its CViewResult), is never modified, so closing it asks nothing,
// and does not count as an open report.
#pragma once
#include "document/document.h"

class CViewResult;

class CSearchResultDoc : public CDocument {
  Q_OBJECT
 public:
  // member: the application's pointer to the one results document; the
  // destructor empties it when it still names this document.
  explicit CSearchResultDoc(CSearchResultDoc** member = nullptr);
  ~CSearchResultDoc() override;

  // The list of the document's first view; null when it has none.
  CViewResult* ResultView() const;

  // Save As has nothing to save here: disabled (menu, toolbar and Ctrl+S).
  bool OnUpdateCmdUI(CCmdUI& ui) override;

 private:
  CSearchResultDoc** member_;
};
