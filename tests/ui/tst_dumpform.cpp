// SPDX-License-Identifier: MIT
// The memory viewer: its lines, labels, paging and refresh.
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <thread>

#include "DialogTestSupport.h"
#include "machine/VirtualKeys.h"
#include "ui/DumpForm.h"

using lurak::ui::TfrmDump;

class TestDumpForm : public QObject {
  Q_OBJECT

 private slots:
  void opensOnFirstPage();
  void lineTextAndLabels();
  void lastPageAndRightKey();
  void arrowKeysPageOnceThroughTheFocusedControl_data();
  void arrowKeysPageOnceThroughTheFocusedControl();
  void refreshesWhileShownAndKeepsPage();
  void showsLinesWhileTheMachineRuns();
};

namespace {

QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

}  // namespace

void TestDumpForm::opensOnFirstPage() {
  lurak::test::MachineInTempDir t;
  TfrmDump dump(t.machine);
  QCOMPARE(dump.windowTitle(), QStringLiteral("Pregled sadržaja memorije"));
  QCOMPARE(dump.size(), QSize(274, 329));
  QVERIFY(!dump.Timer->isActive());
  QCOMPARE(dump.lblFlags->text(), QStringLiteral("00 00000"));
  dump.ShowViewer();
  QVERIFY(dump.Timer->isActive());
  QCOMPARE(dump.Timer->interval(), 10);
  QVERIFY(!dump.sbMinus->isEnabled());
  QVERIFY(dump.sbPlus->isEnabled());
  QCOMPARE(dump.sbMinus->focusPolicy(), Qt::NoFocus);
  QCOMPARE(dump.sbPlus->focusPolicy(), Qt::NoFocus);
  dump.TimerTimer();
  const QStringList lines = Lines(dump.ListBox);
  QCOMPARE(lines.size(), 16);
  QCOMPARE(lines.first(), QStringLiteral("0000: FF FF FF FF FF FF FF FF"));
  QCOMPARE(lines.last().left(6), QStringLiteral("0078: "));
  for (const QString& line : lines) QCOMPARE(line.size(), 29);
}

void TestDumpForm::lineTextAndLabels() {
  lurak::test::MachineInTempDir t;
  lurak::Machine& m = t.machine;
  for (int k = 0; k < 8; ++k) m.Memory[0x0208 + k] = static_cast<uint8_t>(0x01 + k * 0x11);
  // The keyboard and tape addresses show what is stored, not what a read
  // there would answer.
  m.Memory[0x87FF] = 0x5A;
  m.Cpu.P = 0x22;
  m.Cpu.PC = 0xBEEF;
  m.Memory[0xFFFA] = 0x34;
  m.Memory[0xFFFB] = 0x12;
  m.Memory[0xFFFC] = 0x00;
  m.Memory[0xFFFD] = 0xC0;
  m.Memory[0xFFFE] = 0xCD;
  m.Memory[0xFFFF] = 0xAB;
  QCOMPARE(TfrmDump::DumpLine(m, 0x0208), QStringLiteral("0208: 01 12 23 34 45 56 67 78"));
  QCOMPARE(TfrmDump::DumpLine(m, 0x87F8), QStringLiteral("87F8: FF FF FF FF FF FF FF 5A"));

  TfrmDump dump(m);
  m.DumpStart = 0x0200;
  dump.ShowViewer();
  dump.TimerTimer();
  QCOMPARE(dump.ListBox->item(1)->text(), QStringLiteral("0208: 01 12 23 34 45 56 67 78"));
  QCOMPARE(dump.lblFlags->text(), QStringLiteral("00100010"));
  QCOMPARE(dump.lblPC->text(), QStringLiteral("BEEF"));
  QCOMPARE(dump.lblNMI->text(), QStringLiteral("1234"));
  QCOMPARE(dump.lblRES->text(), QStringLiteral("C000"));
  QCOMPARE(dump.lblIRQ->text(), QStringLiteral("ABCD"));

  // The list is rebuilt at every tick: a selected line does not stay so.
  dump.ListBox->setCurrentRow(3);
  QCOMPARE(dump.ListBox->selectedItems().size(), 1);
  dump.TimerTimer();
  QVERIFY(dump.ListBox->selectedItems().isEmpty());
  QCOMPARE(dump.ListBox->currentRow(), -1);
}

void TestDumpForm::lastPageAndRightKey() {
  lurak::test::MachineInTempDir t;
  lurak::Machine& m = t.machine;
  for (int k = 0; k < 8; ++k) m.Memory[0xFFF8 + k] = static_cast<uint8_t>(0xA0 + k);
  TfrmDump dump(m);
  dump.ShowViewer();
  for (int step = 0; step < 511; ++step) QTest::mouseClick(dump.sbPlus, Qt::LeftButton);
  QCOMPARE(m.DumpStart, 0xFF80);
  QVERIFY(!dump.sbPlus->isEnabled());
  QVERIFY(dump.sbMinus->isEnabled());
  QTest::mouseClick(dump.sbPlus, Qt::LeftButton);  // disabled: no effect
  dump.FormKeyDown(lurak::VkRight);
  QCOMPARE(m.DumpStart, 0xFF80);
  dump.TimerTimer();
  QCOMPARE(dump.ListBox->item(15)->text(), QStringLiteral("FFF8: A0 A1 A2 A3 A4 A5 A6 A7"));
}

void TestDumpForm::arrowKeysPageOnceThroughTheFocusedControl_data() {
  QTest::addColumn<QString>("focus");
  QTest::newRow("list") << "ListBox";       // takes the arrow keys itself
  QTest::newRow("button") << "btnZatvori";  // passes them on to the window
}

void TestDumpForm::arrowKeysPageOnceThroughTheFocusedControl() {
  QFETCH(QString, focus);
  lurak::test::MachineInTempDir t;
  TfrmDump dump(t.machine);
  dump.ShowViewer();
  QVERIFY(QTest::qWaitForWindowActive(&dump));
  QWidget* control = focus == "ListBox" ? static_cast<QWidget*>(dump.ListBox) : dump.btnZatvori;
  control->setFocus();
  QTRY_VERIFY(control->hasFocus());
  // The window sees the key before the control does, and only once.
  QTest::keyClick(control, Qt::Key_Right);
  QCOMPARE(t.machine.DumpStart, 0x80);
  QTest::keyClick(control, Qt::Key_Right);
  QCOMPARE(t.machine.DumpStart, 0x100);
  QTest::keyClick(control, Qt::Key_Left);
  QCOMPARE(t.machine.DumpStart, 0x80);
  QTest::keyClick(control, Qt::Key_Up);  // other keys do nothing here
  QCOMPARE(t.machine.DumpStart, 0x80);
  QTest::keyClick(control, Qt::Key_Left);
  QCOMPARE(t.machine.DumpStart, 0);
  QVERIFY(!dump.sbMinus->isEnabled());
  QTest::keyClick(control, Qt::Key_Left);
  QCOMPARE(t.machine.DumpStart, 0);
  QVERIFY(dump.isVisible());
}

void TestDumpForm::refreshesWhileShownAndKeepsPage() {
  lurak::test::MachineInTempDir t;
  lurak::Machine& m = t.machine;
  TfrmDump dump(m);
  dump.ShowViewer();
  QTRY_COMPARE(dump.ListBox->count(), 16);
  m.Memory[0] = 0x42;
  QTRY_COMPARE(dump.ListBox->item(0)->text(), QStringLiteral("0000: 42 FF FF FF FF FF FF FF"));

  dump.sbPlusClick();
  QTest::mouseClick(dump.btnZatvori, Qt::LeftButton);
  QVERIFY(!dump.isVisible());
  QVERIFY(!dump.Timer->isActive());

  // Reopened: the page is kept, the list starts empty until the next tick.
  dump.ShowViewer();
  QCOMPARE(m.DumpStart, 0x80);
  QVERIFY(dump.sbMinus->isEnabled());
  QCOMPARE(dump.ListBox->count(), 0);
  QTRY_COMPARE(dump.ListBox->count(), 16);
  QCOMPARE(dump.ListBox->item(0)->text().left(6), QStringLiteral("0080: "));
  // Shown again while shown: nothing is reset.
  dump.ShowViewer();
  QCOMPARE(dump.ListBox->count(), 16);
}

void TestDumpForm::showsLinesWhileTheMachineRuns() {
  lurak::test::MachineInTempDir t;
  TfrmDump dump(t.machine);
  dump.ShowViewer();
  QVERIFY(QTest::qWaitForWindowExposed(&dump));
  // As the run loop does: a slice of 15 ms, then one delivery of whatever
  // events are pending, over and over.
  for (int slice = 0; slice < 20; ++slice) {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  QCOMPARE(dump.ListBox->count(), 16);
  // The list paints its lines: the text of the last one darkens its row.
  const QImage picture = dump.ListBox->viewport()->grab().toImage();
  int dark = 0;
  for (int y = 15 * 13; y < 16 * 13; ++y)
    for (int x = 0; x < picture.width(); ++x) dark += qGray(picture.pixel(x, y)) < 128;
  QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
}

QTEST_MAIN(TestDumpForm)
#include "tst_dumpform.moc"
