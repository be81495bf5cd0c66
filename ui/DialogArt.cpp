// SPDX-License-Identifier: MIT
#include "ui/DialogArt.h"

#include <QImage>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QStyledItemDelegate>

namespace lurak::ui {

namespace {

// The size is set in pixels, not points, so the text keeps its height whatever the screen's DPI
// and fits layouts given in pixels.
QFont MakeFont(const QString& family, int pixelHeight, bool bold) {
  QFont font(family);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

// A transparent canvas with antialiasing switched on.
struct Canvas {
  explicit Canvas(int w, int h) : image(w, h, QImage::Format_ARGB32_Premultiplied) { image.fill(Qt::transparent); }
  QImage image;
};

// Keeps the width the standard delegate works out for the item and replaces only the height, so
// neither the font nor an icon can change the row's height.
class FixedRowDelegate : public QStyledItemDelegate {
 public:
  FixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

QPixmap Arrow(bool pointsLeft) {
  Canvas c(16, 16);
  {
    // The inner block ends the painter's life before the image is read: painting must be finished
    // when the pixmap is made from it. The other glyphs follow the same pattern.
    QPainter p(&c.image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn pointing right, mirrored for the left one.
    QPolygonF shape{{1.5, 5.5}, {8.0, 5.5}, {8.0, 1.5}, {14.5, 8.0}, {8.0, 14.5}, {8.0, 10.5}, {1.5, 10.5}};
    if (pointsLeft) {
      // Reflects each point about the middle of the 16-pixel canvas: the tip at x = 14.5 goes to
      // 1.5 and the tail at 1.5 to 14.5. The gradient runs vertically, so it needs no mirroring.
      for (QPointF& pt : shape) pt.setX(16.0 - pt.x());
    }
    QLinearGradient fill(0, 2, 0, 14);
    fill.setColorAt(0.0, QColor(0xF0, 0x40, 0x30));
    fill.setColorAt(1.0, QColor(0xB0, 0x00, 0x00));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x70, 0x00, 0x00), 1.0));
    p.drawPolygon(shape);
  }
  return QPixmap::fromImage(c.image);
}

}  // namespace

QFont TahomaFont(int pixelHeight, bool bold) {
  QFont font = MakeFont(QStringLiteral("DejaVu Sans"), pixelHeight, bold);
  font.setStretch(QFont::SemiCondensed);
  return font;
}

QFont ArialFont(int pixelHeight, bool bold) { return MakeFont(QStringLiteral("DejaVu Sans"), pixelHeight, bold); }

QFont LucidaConsoleFont(int pixelHeight) {
  QFont font = MakeFont(QStringLiteral("DejaVu Sans Mono"), pixelHeight, false);
  // The hint steers Qt to another typewriter face if the named family is not installed.
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

QFont CourierFont(int pixelHeight, bool bold) {
  QFont font = MakeFont(QStringLiteral("DejaVu Sans Mono"), pixelHeight, bold);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  // Full hinting fits the glyphs to the pixel grid; a fixed pitch alone does not ask for that.
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

void SetRowHeight(QListWidget* list, int rowHeight) {
  // The view does not take ownership of a delegate; having the list as its parent is what frees
  // it. A second call installs a new delegate, and the earlier one stays until the list is
  // destroyed.
  list->setItemDelegate(new FixedRowDelegate(rowHeight, list));
  // Lets the view measure one item and use its size for all, which suits rows of one fixed height.
  list->setUniformItemSizes(true);
}

QPixmap Greyed(const QPixmap& picture) {
  // The classic disabled look: the shape in dark grey over a white copy one
  // pixel down and to the right.
  const QImage src = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  QImage out(src.size(), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  // Makes a one-colour copy of the picture that keeps each pixel's alpha, so soft edges stay soft:
  // a red pixel with alpha 128 becomes grey 80 80 80 with alpha 128. The plain ARGB32 format
  // matters here, because a premultiplied one would need the colour scaled by the alpha first.
  auto mask = [&](const QColor& colour) {
    QImage m(src.size(), QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      auto* row = reinterpret_cast<QRgb*>(m.scanLine(y));
      for (int x = 0; x < src.width(); ++x) row[x] = qRgba(colour.red(), colour.green(), colour.blue(), qAlpha(in[x]));
    }
    return m;
  };
  QPainter p(&out);
  // White goes first so that the grey shape covers it and only a rim shows. The result keeps the
  // source's size, so the shifted copy's last column and row are cut off: in a 16-pixel picture,
  // column 15 would land on 16.
  p.drawImage(1, 1, mask(Qt::white));
  p.drawImage(0, 0, mask(QColor(0x80, 0x80, 0x80)));
  p.end();
  return QPixmap::fromImage(out);
}

QIcon IconWithGreyed(const QPixmap& normal) {
  QIcon icon;
  icon.addPixmap(normal, QIcon::Normal);
  icon.addPixmap(normal, QIcon::Active);
  // Giving the disabled picture explicitly keeps Qt from generating one in the current style's own
  // manner.
  icon.addPixmap(Greyed(normal), QIcon::Disabled);
  return icon;
}

QPixmap ArrowLeftGlyph() { return Arrow(true); }
QPixmap ArrowRightGlyph() { return Arrow(false); }

QPixmap OpenTapeGlyph() {
  Canvas c(16, 16);
  {
    QPainter p(&c.image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor outline(0x80, 0x60, 0x00);
    // Back of the folder with its tab.
    p.setPen(QPen(outline, 1.0));
    p.setBrush(QColor(0xE8, 0xC0, 0x30));
    // Coordinates ending in .5 put a 1-pixel outline on the middle of a pixel, so straight edges
    // stay sharp under antialiasing.
    p.drawPolygon(QPolygonF{{0.5, 2.5}, {5.0, 2.5}, {6.5, 4.0}, {13.5, 4.0}, {13.5, 13.5}, {0.5, 13.5}});
    // Front flap, opened.
    p.setBrush(QColor(0xFF, 0xE0, 0x60));
    p.drawPolygon(QPolygonF{{0.5, 13.5}, {3.0, 7.5}, {15.5, 7.5}, {13.5, 13.5}});
    // A cassette sticking out of it.
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1.0));
    p.setBrush(QColor(0x50, 0x50, 0x58));
    p.drawRoundedRect(QRectF(6.5, 9.5, 9.0, 6.0), 1.0, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(9.0, 12.0), 1.2, 1.2);
    p.drawEllipse(QPointF(13.0, 12.0), 1.2, 1.2);
  }
  return QPixmap::fromImage(c.image);
}

QPixmap EjectGlyph() {
  Canvas c(16, 16);
  {
    QPainter p(&c.image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x10, 0x20, 0x50), 1.0));
    p.setBrush(QColor(0x30, 0x60, 0xC0));
    p.drawPolygon(QPolygonF{{8.0, 1.5}, {14.5, 9.0}, {1.5, 9.0}});
    p.drawRect(QRectF(1.5, 11.5, 13.0, 3.0));
  }
  return QPixmap::fromImage(c.image);
}

QPixmap TickGlyph() {
  Canvas c(16, 16);
  {
    QPainter p(&c.image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(2.0, 8.5);
    tick.lineTo(6.0, 12.5);
    tick.lineTo(14.0, 3.5);
    p.setBrush(Qt::NoBrush);
    // The path is stroked twice: the dark 4.0 stroke stays visible for 0.9 pixel on each side of
    // the bright 2.2 one, which gives the tick its outline.
    p.setPen(QPen(QColor(0x00, 0x50, 0x00), 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(QColor(0x20, 0xB0, 0x20), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
  }
  return QPixmap::fromImage(c.image);
}

QPixmap CrossGlyph() {
  Canvas c(16, 16);
  {
    QPainter p(&c.image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath cross;
    cross.moveTo(3.0, 3.0);
    cross.lineTo(13.0, 13.0);
    // A second moveTo starts a separate stroke, so the two diagonals are not joined by a line.
    cross.moveTo(13.0, 3.0);
    cross.lineTo(3.0, 13.0);
    p.setPen(QPen(QColor(0x60, 0x00, 0x00), 4.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cross);
    p.setPen(QPen(QColor(0xE0, 0x20, 0x20), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cross);
  }
  return QPixmap::fromImage(c.image);
}

QPixmap ComputerPicture() {
  QImage image(300, 168, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  // Backdrop: a dark studio wall meeting the desk.
  QLinearGradient wall(0, 0, 0, 120);
  wall.setColorAt(0.0, QColor(0x10, 0x14, 0x24));
  wall.setColorAt(1.0, QColor(0x30, 0x38, 0x50));
  p.fillRect(QRect(0, 0, 300, 120), wall);
  QLinearGradient desk(0, 120, 0, 168);
  desk.setColorAt(0.0, QColor(0x5A, 0x40, 0x2A));
  desk.setColorAt(1.0, QColor(0x2A, 0x1C, 0x10));
  p.fillRect(QRect(0, 120, 300, 48), desk);

  // Shadow under the machine.
  QRadialGradient shadow(QPointF(150, 160), 150);
  shadow.setColorAt(0.0, QColor(0, 0, 0, 150));
  shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawEllipse(QPointF(150, 158), 145, 14);

  // The monitor, standing behind the keyboard unit.
  QLinearGradient cabinet(0, 6, 0, 112);
  cabinet.setColorAt(0.0, QColor(0xD8, 0xD0, 0xB8));
  cabinet.setColorAt(1.0, QColor(0xA8, 0xA0, 0x88));
  p.setBrush(cabinet);
  p.setPen(QPen(QColor(0x50, 0x4A, 0x3C), 1.0));
  p.drawRoundedRect(QRectF(82.5, 6.5, 135.0, 100.0), 6, 6);
  p.setBrush(QColor(0x90, 0x88, 0x70));
  p.drawRect(QRectF(130.5, 106.5, 39.0, 8.0));  // foot
  // Bezel and tube.
  p.setBrush(QColor(0x38, 0x36, 0x30));
  p.drawRoundedRect(QRectF(91.5, 13.5, 117.0, 82.0), 4, 4);
  QRadialGradient tube(QPointF(150, 52), 70);
  tube.setColorAt(0.0, QColor(0x18, 0x22, 0x1C));
  tube.setColorAt(1.0, QColor(0x04, 0x06, 0x05));
  p.setBrush(tube);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(97, 18, 106, 72), 8, 8);
  // The screen's text: the machine waiting at its prompt.
  QFont screenFont = CourierFont(9, true);
  p.setFont(screenFont);
  p.setPen(QColor(0xE8, 0xF0, 0xE8));
  p.drawText(QPointF(104, 33), QStringLiteral("LURAK BASIC"));
  p.drawText(QPointF(104, 45), QStringLiteral("64K RAM"));
  p.drawText(QPointF(104, 63), QStringLiteral("SPREMAN"));
  p.drawText(QPointF(104, 75), QStringLiteral(">"));
  p.fillRect(QRectF(112, 67, 5, 9), QColor(0xE8, 0xF0, 0xE8));  // cursor
  // A faint reflection on the glass.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 18));
  p.drawEllipse(QRectF(104, 20, 60, 20));
  // Monitor's power lamp and knob.
  p.setBrush(QColor(0x30, 0xE0, 0x30));
  p.drawEllipse(QPointF(200, 101), 1.8, 1.8);
  p.setBrush(QColor(0x50, 0x4A, 0x3C));
  p.drawEllipse(QPointF(190, 101), 2.2, 2.2);

  // The keyboard unit: a wedge seen from the front and above.
  const QPolygonF top{{34, 112}, {266, 112}, {284, 150}, {16, 150}};
  QLinearGradient caseTop(0, 112, 0, 150);
  caseTop.setColorAt(0.0, QColor(0xC8, 0xC0, 0xA8));
  caseTop.setColorAt(1.0, QColor(0xE0, 0xD8, 0xC0));
  p.setPen(QPen(QColor(0x50, 0x4A, 0x3C), 1.0));
  p.setBrush(caseTop);
  p.drawPolygon(top);
  p.setBrush(QColor(0x98, 0x90, 0x78));
  p.drawPolygon(QPolygonF{{16, 150}, {284, 150}, {284, 160}, {16, 160}});
  // Dark keyboard well.
  const double wellTop = 115, wellBottom = 147;
  auto xAt = [&](double y, bool left) {
    // The well's sides follow the slant of the case.
    const double t = (y - 112) / 38.0;
    return left ? 34 - 18 * t + 12 : 266 + 18 * t - 52;
  };
  p.setBrush(QColor(0x30, 0x2C, 0x28));
  p.drawPolygon(QPolygonF{{xAt(wellTop, true), wellTop},
                          {xAt(wellTop, false), wellTop},
                          {xAt(wellBottom, false), wellBottom},
                          {xAt(wellBottom, true), wellBottom}});
  // Keys: five rows, each row a little wider and taller towards the front.
  p.setPen(QPen(QColor(0x10, 0x10, 0x10), 0.6));
  const int rowKeys[5] = {13, 13, 12, 11, 0};
  for (int row = 0; row < 5; ++row) {
    const double y0 = wellTop + 1.5 + row * 6.2;
    const double y1 = y0 + 5.0;
    const double left = xAt(y1, true) + 2 + row * 2.0;
    const double right = xAt(y1, false) - 2;
    if (row == 4) {  // space bar row
      p.setBrush(QColor(0xE8, 0xE4, 0xDC));
      p.drawRoundedRect(QRectF(left + 40, y0, right - left - 80, 5.0), 1, 1);
      continue;
    }
    const int n = rowKeys[row];
    const double pitch = (right - left) / n;
    for (int k = 0; k < n; ++k) {
      const bool grey = (k == 0 && row > 0) || k == n - 1;
      p.setBrush(grey ? QColor(0x90, 0x88, 0x80) : QColor(0xE8, 0xE4, 0xDC));
      p.drawRoundedRect(QRectF(left + k * pitch + 0.6, y0, pitch - 1.2, 5.0), 1, 1);
    }
  }
  // Function keys block and the name plate on the right of the case.
  p.setBrush(QColor(0xC0, 0x30, 0x20));
  for (int k = 0; k < 4; ++k)
    p.drawRoundedRect(QRectF(xAt(140, false) + 8 + (k % 2) * 11, 122.0 + (k / 2) * 8, 9, 6), 1, 1);
  p.setPen(QColor(0x40, 0x38, 0x30));
  p.setFont(ArialFont(8, true));
  p.drawText(QPointF(236, 146), QStringLiteral("LURAK"));
  // Power lamp on the front.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF, 0x30, 0x20));
  p.drawEllipse(QPointF(270, 155), 1.8, 1.8);
  p.end();
  return QPixmap::fromImage(image);
}

}  // namespace lurak::ui
