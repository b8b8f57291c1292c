// screen_check SHOT.png fit|full: checks that a screenshot of the viewer
// shows a report page. The page is the bounding box of the pure white
// areas: white pixels in a white run of at least 20 pixels both across and down
// (thin white edges of window frames and small icons do not count).
//   fit:  the whole page is visible, so the box has the page's proportions
//         (2400:3150).
//   full: the page at 100% is cut by the window: the box is wider than a
//         page of that height would be, and much of it is visible.
// Both need dark pixels (text, lines) inside the box. Prints what it found;
// exits 0 when the check holds, 1 when not, 2 on a usage error.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screen_check SHOT.png fit|full\n");
    return 2;
  }
  const QImage shot = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  const QString mode = QString::fromLatin1(argv[2]);
  if (shot.isNull() || (mode != QLatin1String("fit") && mode != QLatin1String("full"))) {
    std::fprintf(stderr, "screen_check: cannot read %s or unknown mode\n", argv[1]);
    return 2;
  }
  const int W = shot.width(), H = shot.height();
  auto white = [&](int x, int y) { return (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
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
  int left = W, top = H, right = -1, bottom = -1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (across[size_t(y) * W + x] >= 20 && down[size_t(y) * W + x] >= 20) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) {
    std::printf("no white page on the screen\n");
    return 1;
  }
  const int w = right - left + 1, h = bottom - top + 1;
  long dark = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const QRgb c = shot.pixel(x, y);
      if (qGray(c) < 96) ++dark;
    }
  const double aspect = double(w) / h;
  std::printf("page box %dx%d at %d,%d, aspect %.3f, %ld dark pixels\n", w, h, left, top, aspect, dark);
  const bool hasInk = dark >= 50;
  if (mode == QLatin1String("fit")) return hasInk && w >= 200 && std::abs(aspect - 2400.0 / 3150.0) < 0.02 ? 0 : 1;
  return hasInk && w >= 300 && h >= 200 && aspect > 2400.0 / 3150.0 + 0.1 ? 0 : 1;
}
