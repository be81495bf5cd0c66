// SPDX-License-Identifier: MIT
// Real drag and drop onto the main window: an X server with a window
// manager, a drag started by a real mouse press in a window of its own and
// carried by the X server's pointer (xdotool) to the picture, where it is
// released. The drag goes through the window system's drag protocol, as a
// file manager's would.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <cstring>
#include <functional>

#include "UiTestSupport.h"
#include "media/Tape.h"
#include "ui/MainForm.h"
#include "ui/UiHooks.h"

using lurak::ui::TfrmMain;
using lurak::uitest::ProgramFolder;

namespace {

// xdotool on the test's X server; true when it ran and succeeded.
bool Pointer(const QStringList& args) {
  QProcess xdotool;
  xdotool.setStandardOutputFile(QProcess::nullDevice());
  xdotool.start(QStringLiteral("xdotool"), args);
  return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// A window that starts a drag of its files when the mouse goes down on it.
class DragSource : public QLabel {
 public:
  explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
    setText(QStringLiteral("drag"));
    setFixedSize(120, 120);
  }
  bool pressed = false;
  bool finished = false;  // the drag's loop has returned
  Qt::DropAction result = Qt::IgnoreAction;

 protected:
  void mousePressEvent(QMouseEvent*) override {
    pressed = true;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setUrls(urls_);
    drag->setMimeData(mime);
    result = drag->exec(Qt::CopyAction);
    finished = true;
  }

 private:
  QList<QUrl> urls_;
};

// Sees the drag arrive at the window.
class DragWatch : public QObject {
 public:
  bool entered = false;
  bool dropped = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) entered = true;
    if (event->type() == QEvent::Drop) dropped = true;
    return false;
  }
};

QByteArray TapeFile(int firstOffset) {
  QByteArray tape(lurak::TapeDirectorySize, ' ');
  char* e = tape.data() + lurak::TapeEntrySize * 2;  // entries 0 and 1 empty
  e[0] = static_cast<char>(firstOffset & 0xFF);
  e[1] = static_cast<char>(firstOffset >> 8);
  e[2] = 0;
  std::memcpy(e + lurak::TapeEntryName, "PROGRAM   ", 10);
  e[lurak::TapeEntryKind] = 'B';
  tape.append(QByteArray(1000, char(0x33)));
  return tape;
}

}  // namespace

class DragDropTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    Q_INIT_RESOURCE(resources);
    lurak::ui::ActiveErrorReporter() = [this](QWidget*, const QString& text) { errors_ << text; };
    if (!Pointer({QStringLiteral("getmouselocation")})) QSKIP("xdotool cannot reach the X server");
    // The window manager has started once it frames a window.
    QWidget probe;
    probe.resize(50, 50);
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(probe.windowHandle()->frameMargins().top() > 0, 20000);
  }

  void droppedFilesOpenByKind_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("tape");
    QTest::newRow("a tape goes in") << QStringLiteral("demo.tap") << true;
    QTest::newRow("a text file is refused") << QStringLiteral("notes.txt") << false;
  }
  void droppedFilesOpenByKind() {
    QFETCH(QString, file);
    QFETCH(bool, tape);
    errors_.clear();
    ProgramFolder folder;
    folder.Write(file, tape ? TapeFile(500) : QByteArray("text"));
    TfrmMain f(folder.Path());
    f.show();
    DragSource source({QUrl::fromLocalFile(folder.File(file))});
    source.move(f.frameGeometry().right() + 40, 100);
    source.show();
    // Framed by the window manager, and where the pointer can reach both.
    QVERIFY(QTest::qWaitForWindowExposed(&f, 20000));
    QVERIFY(QTest::qWaitForWindowExposed(&source, 20000));
    QTRY_VERIFY(f.windowHandle()->frameMargins().top() > 0);
    DragWatch watch;
    f.installEventFilter(&watch);

    const QPoint from = source.mapToGlobal(source.rect().center());
    const QPoint to = f.mapToGlobal(f.PictureRect().center());
    // Each step of the pointer waits for the window system to have
    // answered the one before: the press for the drag to start, the moves
    // for the picture to see the drag, then the release.
    QTimer steps;
    steps.setInterval(20);
    int moves = 0;
    bool released = false;
    QObject::connect(&steps, &QTimer::timeout, [&] {
      if (!source.pressed || released) return;
      if (!watch.entered) {
        // Every move is new motion for the drag protocol to report.
        Pointer({QStringLiteral("mousemove"), QString::number(to.x() + moves % 5), QString::number(to.y())});
        if (++moves > 500) {
          Pointer({QStringLiteral("key"), QStringLiteral("Escape")});
          released = true;
        }
        return;
      }
      released = Pointer({QStringLiteral("mouseup"), QStringLiteral("1")});
    });
    steps.start();
    QVERIFY(Pointer({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())}));
    QVERIFY(Pointer({QStringLiteral("mousedown"), QStringLiteral("1")}));
    // The press starts the drag; its loop returns once the drop is done.
    QTRY_VERIFY_WITH_TIMEOUT(source.finished, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(watch.dropped, 20000);
    steps.stop();
    QVERIFY2(moves <= 500, "the drag never reached the picture");

    lurak::Machine& m = f.machine();
    if (tape) {
      QTRY_COMPARE(m.TapePos, 500);
      QCOMPARE(QString::fromStdString(m.Config.datoteka), folder.File(file));
      QCOMPARE(m.TapeImage[500], uint8_t{0x33});
      QVERIFY(errors_.isEmpty());
      QCOMPARE(source.result, Qt::CopyAction);
    } else {
      QTRY_COMPARE(errors_.size(), 1);
      QVERIFY(errors_[0].contains(folder.File(file)));
      QCOMPARE(m.TapePos, 0);
    }
  }

 private:
  QStringList errors_;
};

QTEST_MAIN(DragDropTest)
#include "x11_dragdrop.moc"
