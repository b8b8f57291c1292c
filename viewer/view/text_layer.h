// SPDX-License-Identifier: Apache-2.0
// What a report view shows over its page from the page's text: the matches
// of the find bar with the current one, and the texts selected for Copy
// Text. Kept in page coordinates and painted over the page on the screen
// only: Save As, Copy and printing never see it.
#pragma once
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "pelmora/render.h"
#include "view/text_find.h"

class QPainter;

class TextLayer {
 public:
  // The page text shown (null: none); clears matches and selection.
  void SetText(const pelmora::PageText* text);

  // Finds query anew; the current match becomes the first one. Returns the
  // number of matches.
  int SetQuery(const QString& query);
  // Makes the next (direction > 0) or previous match current, wrapping.
  void Step(int direction);
  int Current() const { return current_; }
  int Count() const { return static_cast<int>(matches_.size()); }
  // The page rectangles of match i, one per text it touches.
  std::vector<QRect> MatchRects(int i) const;

  // Selects the texts whose rectangles pageRect touches (and only those).
  void SelectTouching(const QRect& pageRect);
  void ClearSelection();
  bool HasSelection() const;
  const std::vector<bool>& Selection() const { return selected_; }
  // The selected texts, or the whole page's text without a selection, in
  // reading order.
  QString CopyText() const;

  // Paints the highlights; toView maps a page rectangle to the painter's.
  void Paint(QPainter& p, const std::function<QRect(const QRect&)>& toView) const;

 private:
  const pelmora::PageText* text_ = nullptr;
  std::vector<textfind::Match> matches_;
  int current_ = -1;
  std::vector<bool> selected_;
};
