// SPDX-License-Identifier: Apache-2.0
#include "view/text_layer.h"

#include <QColor>
#include <QPainter>
#include <algorithm>

namespace {
// Translucent, so that the letters stay readable under them.
const QColor kMatch(255, 214, 0, 110);
const QColor kCurrent(255, 120, 0, 150);
const QColor kSelected(40, 110, 255, 80);

QRect ToQRect(const pelmora::PageRect& r) { return QRect(r.x, r.top, r.width, r.height); }
}  // namespace

void TextLayer::SetText(const pelmora::PageText* text) {
  text_ = text;
  matches_.clear();
  current_ = -1;
  selected_.assign(text ? text->texts.size() : 0, false);
}

int TextLayer::SetQuery(const QString& query) {
  matches_ = text_ ? textfind::FindAll(text_->reading, query) : std::vector<textfind::Match>();
  current_ = matches_.empty() ? -1 : 0;
  return Count();
}

void TextLayer::Step(int direction) { current_ = textfind::Step(current_, Count(), direction); }

std::vector<QRect> TextLayer::MatchRects(int i) const {
  std::vector<QRect> rects;
  if (!text_ || i < 0 || i >= Count()) return rects;
  for (const pelmora::PageRect& r : pelmora::ReadingRects(*text_, matches_[size_t(i)].begin, matches_[size_t(i)].end))
    rects.push_back(ToQRect(r));
  return rects;
}

void TextLayer::SelectTouching(const QRect& pageRect) {
  if (!text_) return;
  selected_.assign(text_->texts.size(), false);
  for (size_t i = 0; i < text_->texts.size(); ++i) {
    const pelmora::PageTextItem& t = text_->texts[i];
    selected_[i] = QRect(t.x, t.top, t.width, t.height).intersects(pageRect);
  }
}

void TextLayer::ClearSelection() { std::fill(selected_.begin(), selected_.end(), false); }

bool TextLayer::HasSelection() const { return std::find(selected_.begin(), selected_.end(), true) != selected_.end(); }

QString TextLayer::CopyText() const {
  if (!text_) return QString();
  return QString::fromStdString(pelmora::PageTextUtf8(*text_, HasSelection() ? &selected_ : nullptr));
}

void TextLayer::Paint(QPainter& p, const std::function<QRect(const QRect&)>& toView) const {
  if (!text_) return;
  for (size_t i = 0; i < selected_.size(); ++i) {
    if (!selected_[i]) continue;
    const pelmora::PageTextItem& t = text_->texts[i];
    p.fillRect(toView(QRect(t.x, t.top, t.width, t.height)), kSelected);
  }
  for (int i = 0; i < Count(); ++i)
    for (const QRect& r : MatchRects(i)) p.fillRect(toView(r), i == current_ ? kCurrent : kMatch);
}
