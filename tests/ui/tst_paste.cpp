// SPDX-License-Identifier: MIT
// Paste into the machine: the main window types text through the machine's
// typing queue, with its progress in the status strip; Insert pastes the
// clipboard, Escape stops, text dropped on the window is typed too. On the
// free ROM, whose monitor stores what E is typed.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <algorithm>

#include "PasteTestSupport.h"
#include "machine/VirtualKeys.h"

using lurak::ui::TfrmMain;
using lurak::uitest::FreeRomFolder;
using lurak::uitest::RunUntil;

class TestPaste : public QObject {
  Q_OBJECT

 private slots:
  void pasteTypesAtTheProgramsPaceWithItsProgressInTheStatusStrip();
  void insertPastesTheClipboardAndEscapeStopsWithoutReachingTheMatrix();
  void skippedCharactersAreCountedInTheStatusStrip();
  void droppedTextIsTypedAndDroppedFilesAreNot();
};

namespace {

bool Stored(const lurak::Machine& m, uint16_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes)
    if (m.Memory[at++] != b) return false;
  return true;
}

}  // namespace

void TestPaste::pasteTypesAtTheProgramsPaceWithItsProgressInTheStatusStrip() {
  FreeRomFolder dir;
  TfrmMain form(dir.Path());
  form.show();
  // Pasted while stopped: typed once the program looks at the keyboard.
  form.PasteText(QStringLiteral("mon\nE 1000 41 42 43\n"));
  QCOMPARE(form.pnlStatus->text(), QStringLiteral("Upisujem: još 20 znakova"));
  QStringList shown;
  QVERIFY(RunUntil(
      form, nullptr,
      [&] {
        if (shown.isEmpty() || shown.back() != form.pnlStatus->text()) shown << form.pnlStatus->text();
        return !form.IsPasting() && Stored(form.machine(), 0x1000, {0x41, 0x42, 0x43});
      },
      0));
  // The count went down one by one to the end (first in the strip, before
  // the speed), and is gone then.
  auto seen = [&](const QString& part) {
    return std::any_of(shown.begin(), shown.end(), [&](const QString& t) { return t.startsWith(part); });
  };
  QVERIFY(seen(QStringLiteral("Upisujem: još 1 znakova")));
  QVERIFY(seen(QStringLiteral("Upisujem: još 10 znakova")));
  QVERIFY(!shown.back().contains(QStringLiteral("Upisujem")));
  QVERIFY(form.machine().Typing.Empty());
}

void TestPaste::insertPastesTheClipboardAndEscapeStopsWithoutReachingTheMatrix() {
  FreeRomFolder dir;
  TfrmMain form(dir.Path());
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QGuiApplication::clipboard()->setText(QStringLiteral("mon\nE 1000 51 52\n"));
  lurak::Machine& m = form.machine();
  QVERIFY(RunUntil(
      form, [&] { QTest::keyClick(&form, Qt::Key_Insert); },
      [&] {
        return !form.IsPasting() && Stored(m, 0x1000, {0x51, 0x52});
      }));
  QCOMPARE(m.KeyState[lurak::VkInsert], uint8_t{0});

  // A long paste stopped by Escape halfway: the key held goes up, the rest
  // is dropped and the strip says so.
  QString text;
  for (int i = 0; i < 40; ++i) text += QStringLiteral("E 2000 11 22\n");
  bool sawEscape = false;
  size_t leftAfter = SIZE_MAX;
  QString statusAfter;
  int heldAfter = -1;
  QVERIFY(RunUntil(
      form, [&] { form.PasteText(text); },
      [&] {
        if (!sawEscape) {
          if (m.Typing.Remaining() >= static_cast<size_t>(text.size()) - 20) return false;
          QTest::keyPress(&form, Qt::Key_Escape);
          QTest::keyRelease(&form, Qt::Key_Escape);
          sawEscape = true;
          return false;
        }
        // A slice later, still running.
        leftAfter = m.Typing.Remaining();
        statusAfter = form.pnlStatus->text();
        heldAfter = static_cast<int>(std::count(m.KeyState.begin(), m.KeyState.end(), uint8_t{1}));
        return true;
      }));
  QVERIFY(sawEscape);
  QCOMPARE(leftAfter, size_t{0});
  QVERIFY2(statusAfter.startsWith(QStringLiteral("Upisivanje prekinuto")), qPrintable(statusAfter));
  QCOMPARE(heldAfter, 0);
  QCOMPARE(m.KeyState[lurak::VkEscape], uint8_t{0});
  QCOMPARE(form.pnlStatus->text(), QString());  // Stop empties the strip
  for (int k = 0; k < 256; ++k) QCOMPARE(m.KeyState[k], uint8_t{0});
}

void TestPaste::skippedCharactersAreCountedInTheStatusStrip() {
  FreeRomFolder dir;
  TfrmMain form(dir.Path());
  form.PasteText(QStringLiteral("a\tb\u00E9c"));
  QCOMPARE(form.pnlStatus->text(), QStringLiteral("Upisujem: još 3 znakova, preskočeno bez tipke: 2"));
  form.PasteText(QStringLiteral("\u00E8"));
  QCOMPARE(form.pnlStatus->text(), QStringLiteral("Upisujem: još 3 znakova, preskočeno bez tipke: 3"));
  form.CancelPaste();
  QCOMPARE(form.pnlStatus->text(), QStringLiteral("Upisivanje prekinuto"));
  QVERIFY(form.machine().Typing.Empty());
  // A paste after it counts its own.
  form.PasteText(QStringLiteral("x"));
  QCOMPARE(form.pnlStatus->text(), QStringLiteral("Upisujem: još 1 znakova"));
}

void TestPaste::droppedTextIsTypedAndDroppedFilesAreNot() {
  FreeRomFolder dir;
  TfrmMain form(dir.Path());
  form.show();
  const QPoint at = form.PictureRect().center();
  auto drop = [&](QMimeData& data) {
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &dropped);
    return dropped.isAccepted();
  };
  // A file is opened as a file, not typed.
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(dir.Path() + QStringLiteral("/demo.tap"))});
  QVERIFY(drop(file));
  QVERIFY(form.machine().Typing.Empty());
  QMimeData text;
  text.setText(QStringLiteral("ab"));
  QVERIFY(drop(text));
  QCOMPARE(form.machine().Typing.Remaining(), size_t{2});
  QCOMPARE(form.pnlStatus->text(), QStringLiteral("Upisujem: još 2 znakova"));
}

QTEST_MAIN(TestPaste)
#include "tst_paste.moc"
