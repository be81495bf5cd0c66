// SPDX-License-Identifier: MIT
// Paste on a real X display with a window manager (tests/ui/under-xvfb.sh):
// the clipboard is another program's (xclip), Insert a real key press
// (xdotool), and the text dropped comes through Qt's drag and drop from a
// window of its own, the mouse moved by xdotool.
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "PasteTestSupport.h"
#include "machine/VirtualKeys.h"

using lurak::ui::TfrmMain;
using lurak::uitest::FreeRomFolder;
using lurak::uitest::RunTool;
using lurak::uitest::RunUntil;

namespace {

QString Num(int v) { return QString::number(v); }

// A window that starts a drag of its text when pressed; while the drag
// runs, onDrag is called (from the drag's own event loop).
class DragSource : public QWidget {
 public:
  QString text;
  std::function<void()> onDrag;
  Qt::DropAction result = Qt::IgnoreAction;

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setText(text);
    drag->setMimeData(mime);
    if (onDrag) QTimer::singleShot(0, this, onDrag);
    result = drag->exec(Qt::CopyAction);
  }
};

// Notes the drag events that reach a window.
class DragWatch : public QObject {
 public:
  bool moved = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::DragMove || event->type() == QEvent::DragEnter) moved = true;
    return false;
  }
};

bool Stored(const lurak::Machine& m, uint16_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes)
    if (m.Memory[at++] != b) return false;
  return true;
}

}  // namespace

class TestX11Paste : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "needs an X display"); }
  void insertPastesAnotherProgramsClipboard();
  void textDraggedOntoTheWindowIsTyped();
  void linesPastedIntoARunningProgramArriveAsTypedFastAndPaced();
};

void TestX11Paste::insertPastesAnotherProgramsClipboard() {
  FreeRomFolder dir;
  TfrmMain form(dir.Path());
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  // xclip owns the clipboard in the background until another owner takes it.
  const QByteArray text = "mon\nE 1000 61 62 63\n";
  QVERIFY(RunTool(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")}, text));
  QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(text));

  lurak::Machine& m = form.machine();
  bool pressed = false;
  QVERIFY(RunUntil(
      form,
      [&] {
        pressed = RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Insert")});
      },
      [&] {
        return !form.IsPasting() && Stored(m, 0x1000, {0x61, 0x62, 0x63});
      }));
  QVERIFY(pressed);
  QCOMPARE(m.KeyState[lurak::VkInsert], uint8_t{0});
  QGuiApplication::clipboard()->setText(QString());  // xclip lets go and ends
}

void TestX11Paste::textDraggedOntoTheWindowIsTyped() {
  FreeRomFolder dir;
  TfrmMain form(dir.Path());
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  DragWatch watch;
  form.installEventFilter(&watch);

  DragSource source;
  source.text = QStringLiteral("mon\nE 1000 71 72\n");
  source.resize(120, 80);
  source.move(form.frameGeometry().right() + 60, form.frameGeometry().top());
  source.show();
  QVERIFY(QTest::qWaitForWindowExposed(&source));

  const QPoint from = source.mapToGlobal(QPoint(60, 40));
  const QPoint to = form.mapToGlobal(form.PictureRect().center());
  bool toolsRan = true;
  // Inside the drag: over the window, on until the window has seen the drag
  // move, then the button is let go there.
  source.onDrag = [&] {
    toolsRan = toolsRan && RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                                               Num(to.x() - 10), Num(to.y() - 10)});
    QTimer* step = new QTimer(&source);
    int nudge = 0;
    QObject::connect(step, &QTimer::timeout, [&, step]() mutable {
      if (!watch.moved) {
        // Keep moving a little over the window until the drag reaches it.
        ++nudge;
        toolsRan = toolsRan && RunTool(QStringLiteral("xdotool"),
                                       {QStringLiteral("mousemove"), Num(to.x() + nudge % 5), Num(to.y())});
        if (nudge < 100) return;
      }
      step->stop();
      toolsRan = toolsRan && RunTool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    });
    step->start(20);
  };
  QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), Num(from.x()),
                                              Num(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")}));
  QTRY_VERIFY_WITH_TIMEOUT(form.machine().Typing.Remaining() == static_cast<size_t>(source.text.size()), 20000);
  QVERIFY(toolsRan);
  QVERIFY(watch.moved);
  QCOMPARE(source.result, Qt::CopyAction);

  lurak::Machine& m = form.machine();
  QVERIFY(RunUntil(form, nullptr, [&] { return !form.IsPasting() && Stored(m, 0x1000, {0x71, 0x72}); }));
}

// A BASIC program INPUTs lines A1 to A120 (or the last of them) and counts
// those that did not arrive as typed: a shifted letter followed by digits
// (A23 came as A@3). The program and RUN go in fast (F9); the lines fast,
// or paced after F9 again once the program waits at its first INPUT. The
// count and a mark that it ended go to 5F00 and 5F01.
void TestX11Paste::linesPastedIntoARunningProgramArriveAsTypedFastAndPaced() {
  // LURAK_PACED_LINES types only the last lines paced, for a quicker look
  // (the whole 120 take some 20 seconds).
  const int pacedLines =
      qEnvironmentVariableIsSet("LURAK_PACED_LINES") ? qEnvironmentVariableIntValue("LURAK_PACED_LINES") : 120;
  std::vector<int> wrong;
  for (const auto& [paced, count] : {std::pair{false, 120}, std::pair{true, pacedLines}}) {
    const int first = 121 - count;
    FreeRomFolder dir;
    TfrmMain form(dir.Path());
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QByteArray program = "10 W=0\n20 FOR I=" + QByteArray::number(first) + " TO 120" +
                               "\n30 INPUT \"LINE\";A$\n40 IF A$<>\"A\"+STR$(I) THEN W=W+1\n50 NEXT I\n"
                               "60 POKE 24320,W:POKE 24321,170\nRUN\n";
    QByteArray lines;
    for (int i = first; i <= 120; ++i) lines += "A" + QByteArray::number(i) + "\n";
    QVERIFY(
        RunTool(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")}, program + lines));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(program + lines));

    lurak::Machine& m = form.machine();
    m.Memory[0x5F01] = 0;
    bool toolsRan = true, slowed = false;
    const auto key = [&](const char* name) {
      toolsRan = toolsRan && RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(name)});
    };
    QVERIFY(RunUntil(
        form,
        [&] {
          key("F9");
          key("Insert");
        },
        [&] {
          if (paced && !slowed && form.IsPasting() && m.Typing.Remaining() <= static_cast<size_t>(lines.size())) {
            key("F9");
            slowed = true;
          }
          return !form.IsPasting() && m.Memory[0x5F01] == 170;
        },
        50, 40000 + 1500 * count));
    QVERIFY(toolsRan);
    QCOMPARE(form.IsFast(), !paced);
    QCOMPARE(slowed, paced);
    qInfo("%s: %d lines, %d wrong", paced ? "paced" : "fast", count, m.Memory[0x5F00]);
    wrong.push_back(m.Memory[0x5F00]);  // lines that arrived otherwise
    QGuiApplication::clipboard()->setText(QString());
  }
  QCOMPARE(wrong, (std::vector<int>{0, 0}));
}

QTEST_MAIN(TestX11Paste)
#include "x11_paste.moc"
