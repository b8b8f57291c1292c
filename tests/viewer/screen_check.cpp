// SPDX-License-Identifier: Apache-2.0
// screen_check SHOT.png fit|full|two|bottom [PAGE.png]: checks that a
// screenshot of the viewer shows a report page. The page is the bounding box
// of the pure white areas: white pixels in a white run of at least 20 pixels
// both across and down (thin white edges of window frames and small icons do
// not count).
//   fit:  the whole page is visible, so the box has the page's proportions
//         (2400:3150).
//   full: the page at 100% is cut by the window: the box is wider than a
//         page of that height would be, and much of it is visible.
//   two PAGE.png: two windows, one at 100% and one fitted: a block of the
//         middle of the page PAGE.png (the page as rendered) shows pixel for
//         pixel in exactly one window, and outside the white area around it
//         the white box has the page's proportions, holds ink and has grey
//         beyond two opposite edges (the fitted window).
//   bottom PAGE.png: the bottom of the page shows at 100%: its lowest
//         ink near the left edge with every row below it down to the page's
//         last one, pixel for pixel.
// fit and full need dark pixels (text, lines) inside the box. Prints what
// it found; exits 0 when the check holds, 1 when not, 2 on a usage error.
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <cstdio>
#include <vector>

namespace {

constexpr double kPageAspect = 2400.0 / 3150.0;

struct Shot {
  QImage image;
  int W = 0, H = 0;
  std::vector<uint8_t> mask;  // 1 where a pixel is in a long white run both ways

  explicit Shot(const QImage& img) : image(img), W(img.width()), H(img.height()) {
    auto white = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
    // Run lengths of white through each pixel, across and down.
    std::vector<int> across(size_t(W) * H, 0), down(size_t(W) * H, 0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W;) {
        int end = x;
        while (end < W && white(end, y)) ++end;
        for (int i = x; i < end; ++i) across[size_t(y) * W + i] = end - x;
        x = end == x ? x + 1 : end;
      }
    for (int x = 0; x < W; ++x)
      for (int y = 0; y < H;) {
        int end = y;
        while (end < H && white(x, end)) ++end;
        for (int i = y; i < end; ++i) down[size_t(i) * W + x] = end - y;
        y = end == y ? y + 1 : end;
      }
    mask.assign(size_t(W) * H, 0);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = across[i] >= 20 && down[i] >= 20;
  }

  long Dark(const QRect& r) const {
    long dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (qGray(image.pixel(x, y)) < 96) ++dark;
    return dark;
  }

  // The bounding box of all the white areas.
  QRect WhiteBox() const {
    int left = W, top = H, right = -1, bottom = -1;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (mask[size_t(y) * W + x]) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
  }

  // The bounding boxes of the connected white areas (4-neighbours), those
  // inside another one left out.
  std::vector<QRect> WhiteAreas() const {
    std::vector<int> label(mask.size(), -1);
    std::vector<QRect> boxes;
    std::vector<size_t> stack;
    for (size_t start = 0; start < mask.size(); ++start) {
      if (!mask[start] || label[start] >= 0) continue;
      const int id = static_cast<int>(boxes.size());
      QRect box;
      stack.push_back(start);
      label[start] = id;
      while (!stack.empty()) {
        const size_t i = stack.back();
        stack.pop_back();
        const int x = int(i % W), y = int(i / W);
        box |= QRect(x, y, 1, 1);
        const size_t next[4] = {x > 0 ? i - 1 : i, x + 1 < W ? i + 1 : i, y > 0 ? i - W : i, y + 1 < H ? i + W : i};
        for (size_t n : next)
          if (mask[n] && label[n] < 0) {
            label[n] = id;
            stack.push_back(n);
          }
      }
      boxes.push_back(box);
    }
    std::vector<QRect> outer;
    for (const QRect& b : boxes) {
      bool inside = false;
      for (const QRect& o : boxes)
        if (&o != &b && o != b && o.contains(b)) inside = true;
      if (!inside) outer.push_back(b);
    }
    return outer;
  }

  // Where the block of page shows pixel for pixel; the block's first ink
  // pixel is looked for first.
  std::vector<QPoint> Find(const QImage& block, QPoint ink) const {
    std::vector<QPoint> found;
    const QRgb key = block.pixel(ink);
    for (int y = ink.y(); y + block.height() - ink.y() <= H; ++y)
      for (int x = ink.x(); x + block.width() - ink.x() <= W; ++x) {
        if (image.pixel(x, y) != key) continue;
        const QPoint at(x - ink.x(), y - ink.y());
        bool same = true;
        for (int by = 0; by < block.height() && same; ++by)
          for (int bx = 0; bx < block.width(); ++bx)
            if (image.pixel(at.x() + bx, at.y() + by) != block.pixel(bx, by)) {
              same = false;
              break;
            }
        if (same) found.push_back(at);
      }
    return found;
  }
};

bool IsInk(QRgb c) { return qGray(c) < 96; }

// The first ink pixel of the page in reading order inside the columns
// [0, maxX), searched from the top (or from the bottom when fromBottom).
QPoint FirstInk(const QImage& page, int maxX, bool fromBottom) {
  for (int i = 0; i < page.height(); ++i) {
    const int y = fromBottom ? page.height() - 1 - i : i;
    for (int x = 0; x < std::min(maxX, page.width()); ++x)
      if (IsInk(page.pixel(x, y))) return {x, y};
  }
  return {-1, -1};
}

}  // namespace

int main(int argc, char** argv) {
  const QString mode = argc >= 3 ? QString::fromLatin1(argv[2]) : QString();
  const bool needsPage = mode == QLatin1String("two") || mode == QLatin1String("bottom");
  const bool known = mode == QLatin1String("fit") || mode == QLatin1String("full") || needsPage;
  if (!known || argc != (needsPage ? 4 : 3)) {
    std::fprintf(stderr, "usage: screen_check SHOT.png fit|full|two PAGE.png|bottom PAGE.png\n");
    return 2;
  }
  const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  const QImage page = needsPage ? QImage(QString::fromLocal8Bit(argv[3])).convertToFormat(QImage::Format_RGB32) : QImage();
  if (image.isNull() || (needsPage && page.isNull())) {
    std::fprintf(stderr, "screen_check: cannot read %s\n", image.isNull() ? argv[1] : argv[3]);
    return 2;
  }
  const Shot shot(image);

  if (mode == QLatin1String("two")) {
    // A 64 x 64 block from the first ink below the middle of the page: a
    // window switched to 100% keeps the middle of the page in view.
    const QPoint ink = FirstInk(page.copy(1100, 1575, 200, 1575), 200, false) + QPoint(1100, 1575);
    if (ink.x() < 1100) return 1;
    const QRect blockRect = QRect(ink - QPoint(8, 8), QSize(64, 64)).intersected(page.rect());
    const std::vector<QPoint> found = shot.Find(page.copy(blockRect), ink - blockRect.topLeft());
    // A regular pattern (a grid) can match more than once in one window.
    std::vector<QRect> windows;
    for (const QRect& b : shot.WhiteAreas())
      for (const QPoint& at : found)
        if (b.contains(at)) {
          windows.push_back(b);
          break;
        }
    std::printf("middle of the page at 100%%: in %zu windows\n", windows.size());
    if (windows.size() != 1) return 1;
    // The other window: the white areas outside the one at 100%.
    Shot rest = shot;
    const QRect& b = windows[0];
    for (int y = b.top(); y <= b.bottom(); ++y)
      std::fill_n(rest.mask.begin() + ptrdiff_t(y) * rest.W + b.left(), b.width(), uint8_t{0});
    const QRect box = rest.WhiteBox();
    if (box.isNull()) {
      std::printf("no fitted page beside it\n");
      return 1;
    }
    const double aspect = double(box.width()) / box.height();
    const long dark = rest.Dark(box);
    std::printf("fitted page box %dx%d at %d,%d, aspect %.3f, %ld dark pixels\n", box.width(), box.height(), box.x(),
                box.y(), aspect, dark);
    // Fitted, not cut: grey beyond the page on both sides along one
    // direction, where a page at 100% would fill its window.
    auto grey = [&](int x, int y) {
      if (!image.rect().contains(x, y)) return false;
      const QRgb c = image.pixel(x, y);
      return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 64 && qRed(c) <= 224;
    };
    const QPoint mid = box.center();
    const bool framed = (grey(mid.x(), box.top() - 4) && grey(mid.x(), box.bottom() + 4)) ||
                        (grey(box.left() - 4, mid.y()) && grey(box.right() + 4, mid.y()));
    std::printf("grey around it: %s\n", framed ? "yes" : "no");
    return framed && box.width() >= 150 && std::abs(aspect - kPageAspect) < 0.02 && dark >= 50 ? 0 : 1;
  }
  if (mode == QLatin1String("bottom")) {
    // From 32 rows above the lowest ink near the left edge to the bottom.
    const QPoint ink = FirstInk(page, 400, true);
    if (ink.x() < 0) return 1;
    const QRect blockRect = QRect(QPoint(std::max(0, ink.x() - 32), std::max(0, ink.y() - 32)),
                                  QPoint(std::min(page.width() - 1, ink.x() + 96), page.height() - 1));
    const std::vector<QPoint> found = shot.Find(page.copy(blockRect), ink - blockRect.topLeft());
    std::printf("bottom of the page (rows %d to %d): %zu times\n", blockRect.top(), blockRect.bottom(), found.size());
    return found.size() == 1 ? 0 : 1;
  }

  const QRect box = shot.WhiteBox();
  if (box.isNull()) {
    std::printf("no white page on the screen\n");
    return 1;
  }
  const int w = box.width(), h = box.height();
  const long dark = shot.Dark(box);
  const double aspect = double(w) / h;
  std::printf("page box %dx%d at %d,%d, aspect %.3f, %ld dark pixels\n", w, h, box.left(), box.top(), aspect, dark);
  const bool hasInk = dark >= 50;
  if (mode == QLatin1String("fit")) return hasInk && w >= 200 && std::abs(aspect - kPageAspect) < 0.02 ? 0 : 1;
  return hasInk && w >= 300 && h >= 200 && aspect > kPageAspect + 0.1 ? 0 : 1;
}
