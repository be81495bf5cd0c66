// SPDX-License-Identifier: MIT
#include "ui/ToolbarArt.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace lurak::ui {

namespace {

// Paints on a transparent square of the given size, antialiased.
template <typename Draw>
QPixmap Paint(int size, Draw draw) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it must be cleared before anything is blended onto it.
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is converted; a painter still active on it
    // would get in the way of that.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
  }
  return QPixmap::fromImage(image);
}

// The focal point lies a third of the radius up and left of the centre, which makes a disc look
// like a lit ball: centre (8, 8) with radius 7.5 puts the lightest spot at (5.5, 5.5).
QRadialGradient Shine(QPointF centre, qreal radius, QColor light, QColor dark) {
  QRadialGradient g(centre, radius, centre - QPointF(radius / 3, radius / 3));
  g.setColorAt(0.0, light);
  g.setColorAt(1.0, dark);
  return g;
}

// Letters of three by five pixels for the stop sign.
void PixelText(QPainter& p, const char* const rows[5], int left, int top, const QColor& colour) {
  p.save();
  // Without antialiasing each 1 x 1 square fills exactly one pixel. The save and restore around it
  // give the caller its smooth drawing, pen and brush back.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  for (int y = 0; y < 5; ++y) {
    // Each row ends at its own terminator, so rows may differ in length, but there must be five of
    // them.
    for (int x = 0; rows[y][x] != '\0'; ++x) {
      if (rows[y][x] == '#') p.drawRect(left + x, top + y, 1, 1);
    }
  }
  p.restore();
}

}  // namespace

QPixmap RunPicture() {
  return Paint(16, [](QPainter& p) {
    QLinearGradient fill(0, 2, 0, 14);
    fill.setColorAt(0.0, QColor(0x60, 0x90, 0xFF));
    fill.setColorAt(1.0, QColor(0x10, 0x30, 0xB0));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x08, 0x18, 0x60), 1.0));
    // Corners at half coordinates centre a one-pixel pen on a pixel: the left edge at 3.5 covers
    // column 3 alone instead of blurring over two.
    p.drawPolygon(QPolygonF{{3.5, 1.5}, {14.0, 8.0}, {3.5, 14.5}});
  });
}

QPixmap StopPicture() {
  return Paint(16, [](QPainter& p) {
    p.setBrush(QColor(0xD0, 0x10, 0x10));
    p.setPen(QPen(QColor(0x70, 0x00, 0x00), 1.0));
    p.drawPolygon(QPolygonF{
        {5.0, 0.5}, {11.0, 0.5}, {15.5, 5.0}, {15.5, 11.0}, {11.0, 15.5}, {5.0, 15.5}, {0.5, 11.0}, {0.5, 5.0}});
    // "STOP" in white: S T O P, three pixels wide each.
    const char* const text[5] = {
        "### ### ### ###", "#    #  # # # #", "###  #  # # ###", "  #  #  # # #  ", "###  #  ### #  ",
    };
    PixelText(p, text, 1, 6, Qt::white);
  });
}

QPixmap LoadPicture() {
  return Paint(16, [](QPainter& p) {
    const QPen outline(QColor(0x80, 0x58, 0x00), 1.0);
    p.setPen(outline);
    // The folder's back with its tab.
    p.setBrush(QColor(0xD8, 0xA8, 0x20));
    p.drawPolygon(QPolygonF{{1.5, 3.5}, {5.5, 3.5}, {6.5, 4.5}, {12.5, 4.5}, {12.5, 13.5}, {1.5, 13.5}});
    // Its front, opened towards the viewer.
    QLinearGradient front(0, 7, 0, 14);
    front.setColorAt(0.0, QColor(0xFF, 0xF0, 0x90));
    front.setColorAt(1.0, QColor(0xF8, 0xC8, 0x30));
    p.setBrush(front);
    // Drawn after the back and sharing its bottom edge at 13.5, so it hides the back's lower part
    // and leaves the tab visible.
    p.drawPolygon(QPolygonF{{4.0, 7.5}, {15.5, 7.5}, {12.5, 13.5}, {1.5, 13.5}});
  });
}

QPixmap SavePicture() {
  return Paint(16, [](QPainter& p) {
    p.setPen(QPen(QColor(0x10, 0x18, 0x48), 1.0));
    p.setBrush(QColor(0x30, 0x48, 0xA0));
    p.drawPolygon(QPolygonF{{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}});
    // Metal shutter with its window.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0xD0, 0xD8));
    // With no pen, whole coordinates put the edges on pixel borders and keep the small rectangles
    // sharp.
    p.drawRect(QRectF(4.0, 2.0, 7.0, 5.0));
    p.setBrush(QColor(0x30, 0x38, 0x50));
    p.drawRect(QRectF(8.0, 3.0, 2.0, 3.0));
    // Label with two written lines.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.0, 9.0, 10.0, 5.0));
    p.setBrush(QColor(0x90, 0x90, 0xA0));
    p.drawRect(QRectF(4.0, 10.0, 8.0, 1.0));
    p.drawRect(QRectF(4.0, 12.0, 6.0, 1.0));
  });
}

QPixmap TapePicture() {
  return Paint(16, [](QPainter& p) {
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1.0));
    p.setBrush(QColor(0x48, 0x48, 0x50));
    p.drawRoundedRect(QRectF(0.5, 2.5, 15.0, 11.0), 1.5, 1.5);
    // The label, with the two reels seen through it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF4, 0xE4, 0xB0));
    p.drawRect(QRectF(2.0, 4.0, 12.0, 6.0));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    // The dark strip goes under the reels, which are drawn next and stand out above and below it.
    p.drawRect(QRectF(4.0, 5.5, 8.0, 3.0));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.0));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(5.0, 7.0), 2.0, 2.0);
    p.drawEllipse(QPointF(11.0, 7.0), 2.0, 2.0);
    // The bottom edge where the tape shows.
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1.0));
    p.setBrush(QColor(0x90, 0x90, 0x98));
    p.drawPolygon(QPolygonF{{4.5, 13.5}, {5.5, 11.0}, {10.5, 11.0}, {11.5, 13.5}});
  });
}

QPixmap ResetPicture() {
  return Paint(16, [](QPainter& p) {
    p.setPen(QPen(QColor(0x70, 0x00, 0x00), 1.0));
    p.setBrush(Shine(QPointF(8, 8), 7.5, QColor(0xFF, 0x70, 0x60), QColor(0xC0, 0x00, 0x00)));
    p.drawEllipse(QPointF(8.0, 8.0), 7.0, 7.0);
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.0, 5.0), QPointF(11.0, 11.0));
    p.drawLine(QPointF(11.0, 5.0), QPointF(5.0, 11.0));
  });
}

QPixmap SetupPicture() {
  return Paint(16, [](QPainter& p) {
    // Spanner: handle from bottom left, open jaw at the top right.
    const QColor steel(0x90, 0x98, 0xA8);
    const QColor steelDark(0x40, 0x48, 0x58);
    QPainterPath spanner;
    spanner.addEllipse(QPointF(11.5, 4.5), 3.5, 3.5);
    QPainterPath jaw;
    // The slot runs from the origin up to 4.5, past the head's radius of 3.5, so that subtracting
    // it breaks the rim open instead of leaving a hole.
    jaw.addRect(QRectF(-1.2, -4.5, 2.4, 4.5));
    QTransform toJaw;
    // Qt applies the later call to the points first: the slot is turned 45 degrees about its own
    // origin, to point up and right, and only then moved to the head's centre.
    toJaw.translate(11.5, 4.5);
    toJaw.rotate(45);
    spanner = spanner.subtracted(toJaw.map(jaw));
    QPainterPath handle;
    handle.moveTo(2.0, 12.5);
    handle.lineTo(3.5, 14.0);
    handle.lineTo(10.5, 7.0);
    handle.lineTo(9.0, 5.5);
    handle.closeSubpath();
    // United into one path so that the outline runs round the whole tool, with no line where
    // handle and head meet.
    spanner = spanner.united(handle);
    p.setPen(QPen(steelDark, 1.0));
    p.setBrush(steel);
    p.drawPath(spanner);
    // Screwdriver across it: red handle top left, steel blade.
    p.setPen(QPen(steelDark, 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(6.5, 6.5), QPointF(14.0, 14.0));
    p.setPen(QPen(QColor(0x80, 0x00, 0x00), 4.0, Qt::SolidLine, Qt::RoundCap));
    // The same line is stroked twice, 4.0 wide in dark red and then 2.4 in light red, which leaves
    // a dark rim of 0.8 on each side.
    p.drawLine(QPointF(2.5, 2.5), QPointF(6.0, 6.0));
    p.setPen(QPen(QColor(0xE0, 0x30, 0x20), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2.5, 2.5), QPointF(6.0, 6.0));
  });
}

QPixmap AboutPicture() {
  return Paint(16, [](QPainter& p) {
    p.setPen(QPen(QColor(0xA0, 0x70, 0x00), 1.0));
    p.setBrush(Shine(QPointF(8, 8), 7.5, QColor(0xFF, 0xF8, 0xA0), QColor(0xF0, 0xB8, 0x00)));
    p.drawEllipse(QPointF(8.0, 8.0), 7.0, 7.0);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Sized in pixels, not points, so that the sign fits the 16-pixel square whatever the screen's
    // resolution setting.
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0xD0, 0x00, 0x00));
    p.drawText(QRectF(0.0, 0.0, 16.0, 16.0), Qt::AlignCenter, QStringLiteral("?"));
  });
}

QPixmap ClosePicture(int size) {
  return Paint(size, [size](QPainter& p) {
    // Drawn on a grid of 18 x 18.
    if (size != 18) p.scale(size / 18.0, size / 18.0);
    const QColor outline(0x40, 0x28, 0x10);
    // The doorway, dark behind the open door.
    p.setPen(QPen(outline, 1.0));
    p.setBrush(QColor(0x18, 0x18, 0x28));
    p.drawRect(QRectF(5.5, 1.5, 10.0, 15.0));
    // The door, swung open towards the viewer on its left hinges.
    QLinearGradient wood(5, 0, 11, 0);
    wood.setColorAt(0.0, QColor(0xE8, 0xA8, 0x58));
    wood.setColorAt(1.0, QColor(0xA0, 0x60, 0x20));
    p.setBrush(wood);
    // The free edge reaches down to 17.5, below the doorway's 16.5, which makes the door seem to
    // stand in front of its frame.
    p.drawPolygon(QPolygonF{{5.5, 1.5}, {11.5, 3.5}, {11.5, 17.5}, {5.5, 16.5}});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xE0, 0x40));
    p.drawEllipse(QPointF(10.0, 10.0), 1.0, 1.0);
    // The floor line.
    p.setPen(QPen(outline, 1.0));
    p.drawLine(QPointF(1.0, 16.5), QPointF(5.5, 16.5));
  });
}

QPixmap GreyedPicture(const QPixmap& picture) {
  // Plain ARGB32 undoes the premultiplied alpha, so a half-transparent edge pixel is weighed by
  // its real colour and not by a darkened one. It also gives the four-byte pixels that the QRgb
  // pointer expects.
  QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = row[x];
      // The weights add up to 256, so the shift by 8 keeps the brightness within 0 to 255.
      const int lum = (qRed(c) * 77 + qGreen(c) * 151 + qBlue(c) * 28) >> 8;
      // Squeezes the brightness into 112 to 239. The dark blue (16, 48, 176) has brightness 52 and
      // becomes grey 138.
      const int grey = 112 + lum / 2;
      // Alpha is kept, so the shape and its smooth edges stay those of the coloured picture.
      row[x] = qRgba(grey, grey, grey, qAlpha(c));
    }
  }
  return QPixmap::fromImage(image);
}

QIcon ToolbarIcon(const QPixmap& picture) {
  QIcon icon;
  icon.addPixmap(picture, QIcon::Normal);
  icon.addPixmap(picture, QIcon::Active);
  // Given explicitly, because Qt would otherwise make a disabled picture of its own from the
  // normal one.
  icon.addPixmap(GreyedPicture(picture), QIcon::Disabled);
  return icon;
}

QPixmap ComputerIcon(int size) {
  return Paint(size, [size](QPainter& p) {
    // All coordinates below are on a grid of 64 x 64.
    p.scale(size / 64.0, size / 64.0);
    const QColor casing(0xE8, 0xE0, 0xC8);
    const QColor casingDark(0x60, 0x58, 0x48);
    // Small icons need a thicker pen on the grid: at size 16, 4.0 units come out as one pixel,
    // where 2.0 would be a faint half pixel. At 32, 2.0 units are again one pixel.
    const qreal line = size <= 16 ? 4.0 : 2.0;
    // Monitor with a black screen and white text lines.
    p.setPen(QPen(casingDark, line));
    p.setBrush(casing);
    p.drawRoundedRect(QRectF(8, 2, 48, 38), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(14, 8, 36, 26));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(17, 12, 20, 4));
    p.drawRect(QRectF(17, 20, 28, 4));
    p.drawRect(QRectF(17, 28, 6, 4));
    // Stand.
    p.setBrush(casingDark);
    p.drawRect(QRectF(26, 40, 12, 5));
    // Keyboard unit with its keys.
    p.setPen(QPen(casingDark, line));
    p.setBrush(casing);
    p.drawPolygon(QPolygonF{{6, 46}, {58, 46}, {62, 62}, {2, 62}});
    // At 16 the gaps between keys would be about a third of a pixel and the keys would smear
    // together, so they are left out.
    if (size >= 32) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x50, 0x50, 0x58));
      for (int row = 0; row < 2; ++row) {
        for (int k = 0; k < 9; ++k) {
          // The second row sits 1.5 further right and 5.5 lower. Its last key ends at 9 + 1.5 +
          // 41.6 + 3.8 = 55.9, still within the casing.
          p.drawRect(QRectF(9 + row * 1.5 + k * 5.2, 49 + row * 5.5, 3.8, 3.5));
        }
      }
      p.drawRect(QRectF(18, 58.5, 28, 2.5));
    }
  });
}

QIcon ProgramIcon() {
  QIcon icon;
  // Each size is painted afresh, not scaled from one picture, so that the pen width and the keys
  // suit it.
  for (int size : {16, 32, 48, 64}) icon.addPixmap(ComputerIcon(size));
  return icon;
}

}  // namespace lurak::ui
