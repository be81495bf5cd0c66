// SPDX-License-Identifier: MIT
// The debugger window under a real run: breakpoints set by a click, the
// pause between two instructions, stepping from the buttons, registers
// edited while paused, the memory panel's keys, wheel, editing and search;
// and the memory viewer passing typed keys on to the machine.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <vector>

#include "DialogTestSupport.h"
#include "UiTestSupport.h"
#include "machine/Keyboard.h"
#include "machine/RunControl.h"
#include "machine/VirtualKeys.h"
#include "ui/DebugForm.h"
#include "ui/DumpForm.h"
#include "ui/MainForm.h"

using lurak::ui::MemoryPanel;
using lurak::ui::TfrmDebug;

namespace {

// A host whose event delivery is Qt's, as the desktop program's is, and
// whose debugger stop runs the test's next step once the window is up.
struct RunHost : lurak::test::DialogHost {
  uint32_t Ticks() override { return 0; }
  void Sleep(uint32_t) override {}
  void ProcessMessages() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (++slices > 2000) lurak::Stop(*machine);  // a test gone wrong ends
  }
  void WaitMessages() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // A check that failed inside a step leaves the machine paused: end it.
    if (QTest::currentTestFailed()) lurak::Stop(*machine);
  }
  void DebuggerStopped() override {
    form->Stopped();
    pcs.push_back(machine->Cpu.PC);
    if (script.empty()) {
      lurak::Stop(*machine);
      return;
    }
    std::function<void()> next = script.front();
    script.erase(script.begin());
    QTimer::singleShot(0, form, next);
  }
  lurak::Machine* machine = nullptr;
  TfrmDebug* form = nullptr;
  std::vector<std::function<void()>> script;
  std::vector<uint16_t> pcs;
  int slices = 0;
};

// 0200 LDX #0 / 0202 JSR 0210 / 0205 INX / 0206 JMP 0202; 0210 STA $0500 / 0213 RTS
void LoadProgram(lurak::Machine& m) {
  lurak::InitialState(m);
  m.RunState = lurak::ReqStop;
  const uint8_t main[] = {0xA2, 0x00, 0x20, 0x10, 0x02, 0xE8, 0x4C, 0x02, 0x02};
  std::copy(std::begin(main), std::end(main), m.Memory.begin() + 0x0200);
  m.Memory[0x0210] = 0x8D;
  m.Memory[0x0211] = 0x00;
  m.Memory[0x0212] = 0x05;
  m.Memory[0x0213] = 0x60;
  m.Memory[0xFFFC] = 0x00;
  m.Memory[0xFFFD] = 0x02;
  m.Config.uspori = 0;
  m.PacingOn = 0;
}

int RowOf(const TfrmDebug& d, int address) {
  for (int r = 0; r < TfrmDebug::CodeRows; ++r)
    if (d.CodeAddress(r) == address) return r;
  return -1;
}

void ClickCell(QTableWidget* table, int row, int column) {
  const QRect cell = table->visualItemRect(table->item(row, column));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

class TestDebugForm : public QObject {
  Q_OBJECT

 private slots:
  void breakpointByClickThenStepsAndRegistersWhilePaused();
  void memoryPanelKeysWheelEditingAndSearch();
  void viewerPassesTypedKeysToTheMachine();
  void opensFromTheMainWindowTheMenuAndTheViewer();
};

void TestDebugForm::opensFromTheMainWindowTheMenuAndTheViewer() {
  lurak::uitest::ProgramFolder folder;
  lurak::ui::TfrmMain f(folder.Path());
  lurak::ui::TfrmDump dump(f.machine(), &f);
  TfrmDebug d(f.machine(), &f);
  f.SetDebugForm(&d);
  dump.SetDebugger(&d);
  f.show();
  QVERIFY(QTest::qWaitForWindowActive(&f));
  // F7 in the main window: no matrix key, the window comes up.
  QTest::keyClick(&f, Qt::Key_F7);
  QTRY_VERIFY(d.isVisible());
  QCOMPARE(f.machine().KeyState[lurak::VkF7], 0);
  d.close();
  QVERIFY(!d.isVisible());
  // The context menu's entry.
  QAction* entry = nullptr;
  for (QAction* a : f.ContextMenu()->actions())
    if (a->text().startsWith(QStringLiteral("Praćenje programa"))) entry = a;
  QVERIFY(entry != nullptr);
  entry->trigger();
  QTRY_VERIFY(d.isVisible());
  d.close();
  // The viewer's button.
  dump.ShowViewer();
  QVERIFY(QTest::qWaitForWindowExposed(&dump));
  QTest::mouseClick(dump.btnPracenje, Qt::LeftButton);
  QTRY_VERIFY(d.isVisible());
}

void TestDebugForm::breakpointByClickThenStepsAndRegistersWhilePaused() {
  RunHost host;
  QTemporaryDir dir;
  lurak::Machine m(dir.path().toStdString(), host);
  LoadProgram(m);
  TfrmDebug d(m);
  host.machine = &m;
  host.form = &d;
  d.ShowDebugger();
  QVERIFY(QTest::qWaitForWindowExposed(&d));
  QCOMPARE(d.windowTitle(), QStringLiteral("Praćenje programa"));
  // Stopped: the disassembly starts at PC; go to the subroutine.
  d.edKodAdresa->setText(QStringLiteral("0210"));
  QTest::keyClick(d.edKodAdresa, Qt::Key_Return);
  QCOMPARE(d.CodeTop(), 0x0210);
  QCOMPARE(d.tblKod->item(0, 4)->text(), QStringLiteral("STA $0500"));
  QCOMPARE(d.tblKod->item(1, 4)->text(), QStringLiteral("RTS"));
  // A click in the first column sets the breakpoint, a second one clears it.
  ClickCell(d.tblKod, 0, 0);
  QVERIFY(m.Debug.HasBreakpoint(0x0210));
  QCOMPARE(d.lstTocke->count(), 1);
  QCOMPARE(d.lstTocke->item(0)->text(), QStringLiteral("Prekidna točka 0210"));
  ClickCell(d.tblKod, 1, 0);
  QVERIFY(m.Debug.HasBreakpoint(0x0213));
  ClickCell(d.tblKod, 1, 0);
  QVERIFY(!m.Debug.HasBreakpoint(0x0213));
  QVERIFY(!d.btnKorak->isEnabled());

  bool checked = false;
  host.script = {
      [&] {
        // At the breakpoint: the reason, the registers open for editing.
        QCOMPARE(d.lblRazlog->text(), QStringLiteral("Prekidna točka na 0210"));
        QVERIFY(d.btnKorak->isEnabled());
        QVERIFY(!d.btnPauza->isEnabled());
        QVERIFY(!d.edA->isReadOnly());
        QCOMPARE(d.tblKod->item(RowOf(d, 0x0210), 0)->text(), QStringLiteral("●►"));
        QCOMPARE(d.lblCiklusi->text(), QStringLiteral("Ciklusa od zadnjeg zaustavljanja: 8"));
        d.edA->setFocus();
        d.edA->selectAll();
        QTest::keyClicks(d.edA, QStringLiteral("5a"));
        QTest::keyClick(d.edA, Qt::Key_Return);
        QCOMPARE(m.Cpu.A, 0x5A);
        // The carry flag by its box.
        QTest::mouseClick(d.cbFlag[7], Qt::LeftButton);
        QVERIFY(m.Cpu.P & lurak::FlagC);
        QTest::mouseClick(d.btnKorak, Qt::LeftButton);
      },
      [&] {
        // One instruction: the store with the edited A.
        QCOMPARE(m.Memory[0x0500], 0x5A);
        QCOMPARE(d.lblRazlog->text(), QStringLiteral("Korak završen na 0213"));
        QCOMPARE(d.lblCiklusi->text(), QStringLiteral("Ciklusa od zadnjeg zaustavljanja: 4"));
        // Run to the cursor: INX at 0205.
        d.edKodAdresa->setText(QStringLiteral("0205"));
        QTest::keyClick(d.edKodAdresa, Qt::Key_Return);
        ClickCell(d.tblKod, 0, 1);
        QTest::mouseClick(d.btnDoKursora, Qt::LeftButton);
      },
      [&] {
        QCOMPARE(m.Cpu.PC, 0x0205);
        // Step over from a JSR: back at 0205 after the whole subroutine.
        m.Cpu.PC = 0x0202;
        m.Debug.SetBreakpoint(0x0210, false);
        QTest::mouseClick(d.btnPreko, Qt::LeftButton);
      },
      [&] {
        QCOMPARE(m.Cpu.PC, 0x0205);
        QCOMPARE(d.lblCiklusi->text(), QStringLiteral("Ciklusa od zadnjeg zaustavljanja: 16"));
        m.Debug.SetBreakpoint(0x0210, true);
        QTest::mouseClick(d.btnNastavi, Qt::LeftButton);
        QVERIFY(d.btnPauza->isEnabled());
      },
      [&] {
        // INX, JMP, JSR: back at the breakpoint.
        QCOMPARE(m.Cpu.X, 1);
        checked = true;
        lurak::Stop(m);
      },
  };
  QTimer::singleShot(0, &d, [&] { lurak::Run(m); });
  QTRY_VERIFY_WITH_TIMEOUT(m.RunState == lurak::ReqStop && host.pcs.size() >= 5, 60000);
  QVERIFY(checked);
  const std::vector<uint16_t> pcs = {0x0210, 0x0213, 0x0205, 0x0205, 0x0210};
  QCOMPARE(host.pcs, pcs);
  // Stopped again: nothing is editable, the steps are off.
  d.Refresh();
  QVERIFY(d.edA->isReadOnly());
  QVERIFY(!d.btnNastavi->isEnabled());
}

void TestDebugForm::memoryPanelKeysWheelEditingAndSearch() {
  lurak::test::MachineInTempDir t;
  lurak::Machine& m = t.machine;
  TfrmDebug d(m);
  d.ShowDebugger();
  QVERIFY(QTest::qWaitForWindowActive(&d));
  MemoryPanel* p = d.memory;
  d.edMemAdresa->setText(QStringLiteral("FFFC"));
  QTest::keyClick(d.edMemAdresa, Qt::Key_Return);
  QCOMPARE(p->Start(), 0xFF80);  // the last page, with the cursor on FFFC
  QCOMPARE(p->Cursor(), 0xFFFC);
  p->setFocus();
  QTRY_VERIFY(p->hasFocus());
  QTest::keyClick(p, Qt::Key_PageUp);
  QCOMPARE(p->Start(), 0xFF00);
  QTest::keyClick(p, Qt::Key_Home);
  QCOMPARE(p->Start(), 0);
  QCOMPARE(p->Cursor(), 0);
  QTest::keyClick(p, Qt::Key_PageDown);
  QCOMPARE(p->Start(), 0x80);
  QTest::keyClick(p, Qt::Key_End);
  QCOMPARE(p->Start(), MemoryPanel::LastStart);
  QCOMPARE(p->Cursor(), 0xFFFF);
  // Two notches of the wheel towards the user: four lines on.
  p->SetStart(0x1000);
  QWheelEvent wheel(QPointF(10, 10), p->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(p, &wheel);
  QCOMPARE(p->Start(), 0x1020);
  // Typing two digits writes the byte under the cursor and moves on.
  p->GoTo(0x1024);
  QTest::keyClicks(p, QStringLiteral("4"));
  QCOMPARE(m.Memory[0x1024], 0xFF);
  QTest::keyClicks(p, QStringLiteral("2a"));
  QCOMPARE(m.Memory[0x1024], 0x42);
  QCOMPARE(p->Cursor(), 0x1025);
  QCOMPARE(p->LineText(0).left(6), QStringLiteral("1020: "));
  QCOMPARE(p->LineText(0).mid(18, 2), QStringLiteral("42"));
  QCOMPARE(p->LineText(0).right(8), QStringLiteral("....B..."));
  // Search: bytes, then text, from the cursor on and round the end.
  m.Memory[0x3000] = 'H';
  m.Memory[0x3001] = 'I';
  QVERIFY(d.Search(QStringLiteral("\"HI\"")));
  QCOMPARE(p->Cursor(), 0x3000);
  m.Memory[0x0100] = 0xA9;
  m.Memory[0x0101] = 0x00;
  QVERIFY(d.Search(QStringLiteral("a9 00")));
  QCOMPARE(p->Cursor(), 0x0100);
  QVERIFY(!d.Search(QStringLiteral("12 34 56 78")));
  QCOMPARE(d.lblRazlog->text(), QStringLiteral("Nije pronađeno: 12 34 56 78"));
  QVERIFY(!d.Search(QStringLiteral("xyz")));
  QCOMPARE(p->Cursor(), 0x0100);
  // A watch over a range, listed, removed.
  d.edNadzor->setText(QStringLiteral("87FF"));
  d.cbCitanje->setChecked(true);
  d.cbPisanje->setChecked(false);
  QTest::mouseClick(d.btnDodajNadzor, Qt::LeftButton);
  QCOMPARE(m.Debug.Watches().size(), 1u);
  QCOMPARE(d.lstTocke->item(0)->text(), QStringLiteral("Nadzor 87FF: čitanje"));
  d.lstTocke->setCurrentRow(0);
  QTest::mouseClick(d.btnUkloni, Qt::LeftButton);
  QVERIFY(m.Debug.Watches().empty());
}

void TestDebugForm::viewerPassesTypedKeysToTheMachine() {
  lurak::test::MachineInTempDir t;
  lurak::Machine& m = t.machine;
  lurak::ui::TfrmDump dump(m);
  dump.ShowViewer();
  QVERIFY(QTest::qWaitForWindowActive(&dump));
  dump.ListBox->setFocus();
  QTRY_VERIFY(dump.ListBox->hasFocus());
  QTest::keyPress(dump.ListBox, Qt::Key_A);
  QCOMPARE(m.KeyState['A'], 1);
  QTest::keyRelease(dump.ListBox, Qt::Key_A);
  QCOMPARE(m.KeyState['A'], 0);
  // The arrows still page and reach no key.
  QTest::keyClick(dump.ListBox, Qt::Key_Right);
  QCOMPARE(m.DumpStart, 0x80);
  QCOMPARE(m.KeyState[lurak::VkRight], 0);
  // A key held when the viewer loses the focus is let go.
  QTest::keyPress(dump.ListBox, Qt::Key_B);
  QCOMPARE(m.KeyState['B'], 1);
  QWidget other;
  other.show();
  other.activateWindow();
  QTRY_VERIFY(!dump.isActiveWindow());
  QCOMPARE(m.KeyState['B'], 0);
}

QTEST_MAIN(TestDebugForm)
#include "tst_debugform.moc"
