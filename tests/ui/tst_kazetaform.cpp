// SPDX-License-Identifier: MIT
// The tape dialog: its list, the chosen entry's position, the file dialog
// and errors.
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <array>
#include <cstring>

#include "DialogTestSupport.h"
#include "ui/KazetaForm.h"

using lurak::ui::TfrmKazeta;

// Drives the tape dialog with real mouse and key events and checks what it leaves in the machine:
// Config.datoteka, TapeImage and TapePos. Most tests build a tape in memory, write it to the
// temporary folder and name it in Config.datoteka before show(), because showing is what reads the
// file. Reading fills the image and the list; the position moves only when the dialog is accepted.
// TapePos is therefore set beforehand to a value the test can tell apart from a wrong result.
// Tests that open a file or expect an error use FakeDialogs, which supplies the answer and records
// each request and message.
class TestKazetaForm : public QObject {
  Q_OBJECT

 private slots:
  void listsUsedEntries();
  void okPositionsAtTheEntryOfTheLine_data();
  void okPositionsAtTheEntryOfTheLine();
  void okWithEmptyListStopsTape();
  void keysAndCloseBoxLeavePosition();
  void openChoosesFileOrCancels();
  void openStartsInTheProgramFolderOrTheHome();
  void unreadableFileShowsErrorAndStillOpens();
};

namespace {

// One directory slot before packing. In the file it takes 18 bytes: 3 for the offset, 10 for the
// name, 1 for the kind and 2 each for v1 and v2.
struct Entry {
  uint32_t offset;
  const char* name;  // 10 characters
  char kind;
  uint16_t v1;
  uint16_t v2;
};

// A tape file with the given entries in its first directory slots, every
// other slot empty (kind a space), and some data behind the directory.
QByteArray TapeFile(std::initializer_list<Entry> entries) {
  // The directory is 20 slots of 18 bytes, 360 in all, so 360 is also the first position behind
  // it.
  QByteArray file(360 + 64, '\0');
  // A zeroed slot would have kind 0, not the space that marks it empty, so every slot gets the
  // space before the used ones are written over it.
  for (int i = 0; i < 20; ++i) file[18 * i + 13] = ' ';
  int i = 0;
  for (const Entry& e : entries) {
    // Entries fill the slots in the order given, so the third one starts at byte 36. Callers must
    // stay within 20 entries.
    char* p = file.data() + 18 * i++;
    // The offset is 24 bits, low byte first: 360 (0x168) becomes 68 01 00, and 0x010000 becomes 00
    // 00 01.
    p[0] = static_cast<char>(e.offset & 0xFF);
    p[1] = static_cast<char>((e.offset >> 8) & 0xFF);
    p[2] = static_cast<char>((e.offset >> 16) & 0xFF);
    // Exactly ten bytes are copied, without a terminator, so a name must be padded with spaces to
    // ten; a shorter literal would be read past its end.
    memcpy(p + 3, e.name, 10);
    p[13] = e.kind;
    // Both values are stored low byte first, so 0x1A2B becomes 2B 1A.
    p[14] = static_cast<char>(e.v1 & 0xFF);
    p[15] = static_cast<char>(e.v1 >> 8);
    p[16] = static_cast<char>(e.v2 & 0xFF);
    p[17] = static_cast<char>(e.v2 >> 8);
  }
  return file;
}

// Entry 1 is empty, so the second line stands for entry 2.
QByteArray GappedTape() {
  // The empty entry has an offset of its own, 0x1234, so a dialog that took the line number for
  // the slot number would end there instead of at 0x010000. That last offset needs the third
  // offset byte and is only compared as a position; the file itself is far shorter.
  return TapeFile({{360, "PROGRAM1  ", 'B', 7, 0},
                   {0x1234, "          ", ' ', 0, 0},
                   {0x010000, "PODACI    ", 'C', 0x1A2B, 0x00FF}});
}

// A failed write ends the whole test program, since QVERIFY cannot be used in a function that
// returns a value. The file is closed on return, so the bytes can be read through the returned
// path.
QString WriteFile(const lurak::test::MachineInTempDir& t, const QString& name, const QByteArray& bytes) {
  const QString path = t.Path(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}

QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

}  // namespace

void TestKazetaForm::listsUsedEntries() {
  lurak::test::MachineInTempDir t;
  const QString path = WriteFile(t, "igre.tap", GappedTape());
  t.machine.Config.datoteka = path.toStdString();
  // No entry starts at 77, so any move of the tape would show in the last check.
  t.machine.TapePos = 77;
  TfrmKazeta dlg(t.machine);
  QCOMPARE(dlg.windowTitle(), QStringLiteral("Kazeta"));
  QCOMPARE(dlg.size(), QSize(289, 209));
  // Every showing reads the file afresh and lists it once.
  for (int showing = 1; showing <= 2; ++showing) {
    dlg.show();
    QCOMPARE(dlg.lblKazeta->text(), path);
    // Kind B shows v1 as a decimal block count padded to three places, kind C shows v1 and v2 as
    // four hex digits each. The empty slot between them gets no line.
    QCOMPARE(Lines(dlg.ListBox),
             (QStringList{QStringLiteral("PROGRAM1   B   7 blokova"), QStringLiteral("PODACI     C 1A2B 00FF")}));
    QCOMPARE(dlg.ListBox->currentRow(), 0);
    dlg.close();
  }
  // The columns are lined up with spaces, which works only in a fixed-pitch font.
  QVERIFY(QFontInfo(dlg.ListBox->font()).fixedPitch());
  // Reading the file fills the tape image but does not move the tape.
  QCOMPARE(t.machine.TapeImage[3], uint8_t{'P'});
  // Byte 49 is the kind of the third slot, which shows that the image keeps the empty slot the
  // list leaves out.
  QCOMPARE(t.machine.TapeImage[18 * 2 + 13], uint8_t{'C'});
  QCOMPARE(t.machine.TapePos, 77);
}

// How the user picks a line before confirming, with real mouse events
// through the window: a click is a press and a release, a double click a
// press, release, press and release that the platform turns into a double
// click.
enum class Pick { Nothing, ClickLine1, ClickLine1ThenBlank, CtrlClickLine0 };
// How the dialog is then accepted. A double click does it without btnOK, and on blank space it
// stands for the line already chosen.
enum class Confirm { Ok, DoubleClickLine1, DoubleClickBlank };

void TestKazetaForm::okPositionsAtTheEntryOfTheLine_data() {
  QTest::addColumn<bool>("oneRecording");
  // The enums travel as int, so they need no metatype of their own; the test casts them back.
  QTest::addColumn<int>("pick");
  QTest::addColumn<int>("confirm");
  QTest::addColumn<int>("tapePos");
  const auto row = [](const char* name, bool one, Pick p, Confirm c, int pos) {
    QTest::newRow(name) << one << int(p) << int(c) << pos;
  };
  row("first line, OK", false, Pick::Nothing, Confirm::Ok, 360);
  // The second line stands for the third slot, hence 0x010000.
  row("line after an empty entry, OK", false, Pick::ClickLine1, Confirm::Ok, 0x010000);
  row("line after an empty entry, double click", false, Pick::ClickLine1, Confirm::DoubleClickLine1, 0x010000);
  row("click below the last line keeps the line, OK", false, Pick::ClickLine1ThenBlank, Confirm::Ok, 0x010000);
  row("double click below the last line", false, Pick::ClickLine1, Confirm::DoubleClickBlank, 0x010000);
  row("first line, double click below the last line", false, Pick::Nothing, Confirm::DoubleClickBlank, 360);
  // Ctrl+click could deselect the line in a list that allows it; here one line must stay chosen.
  row("Ctrl+click on the chosen line keeps it, OK", false, Pick::CtrlClickLine0, Confirm::Ok, 360);
  row("one recording, OK", true, Pick::Nothing, Confirm::Ok, 0x0200);
  row("one recording, double click below it", true, Pick::Nothing, Confirm::DoubleClickBlank, 0x0200);
}

void TestKazetaForm::okPositionsAtTheEntryOfTheLine() {
  QFETCH(bool, oneRecording);
  QFETCH(int, pick);
  QFETCH(int, confirm);
  QFETCH(int, tapePos);
  lurak::test::MachineInTempDir t;
  const QByteArray tape = oneRecording ? TapeFile({{0x0200, "JEDAN     ", 'B', 3, 0}}) : GappedTape();
  t.machine.Config.datoteka = WriteFile(t, "igre.tap", tape).toStdString();
  t.machine.TapePos = 77;
  TfrmKazeta dlg(t.machine);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  QWindow* window = dlg.windowHandle();
  QListWidget* list = dlg.ListBox;
  const auto lineAt = [&](int r) {
    return list->viewport()->mapTo(&dlg, list->visualItemRect(list->item(r)).center());
  };
  const QPoint blank = list->viewport()->mapTo(&dlg, QPoint(20, list->viewport()->height() - 5));
  QVERIFY(!list->indexAt(list->viewport()->mapFrom(&dlg, blank)).isValid());

  switch (Pick(pick)) {
    case Pick::Nothing: break;
    case Pick::ClickLine1: QTest::mouseClick(window, Qt::LeftButton, {}, lineAt(1)); break;
    case Pick::ClickLine1ThenBlank:
      QTest::mouseClick(window, Qt::LeftButton, {}, lineAt(1));
      QTest::mouseClick(window, Qt::LeftButton, {}, blank);
      break;
    case Pick::CtrlClickLine0: QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, lineAt(0)); break;
  }
  QVERIFY(dlg.isVisible());
  QCOMPARE(list->selectedItems().size(), 1);
  switch (Confirm(confirm)) {
    case Confirm::Ok: QTest::mouseClick(window, Qt::LeftButton, {}, dlg.btnOK->geometry().center()); break;
    case Confirm::DoubleClickLine1: QTest::mouseDClick(window, Qt::LeftButton, {}, lineAt(1)); break;
    case Confirm::DoubleClickBlank: QTest::mouseDClick(window, Qt::LeftButton, {}, blank); break;
  }
  QCOMPARE(t.machine.TapePos, tapePos);
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QVERIFY(!dlg.isVisible());
}

// Both halves start from 500, so the final 0 can only come from OK with an empty list. The same
// dialog serves twice: OK hides it, and the next show() reads the file named in the meantime.
void TestKazetaForm::okWithEmptyListStopsTape() {
  lurak::test::MachineInTempDir t;
  TfrmKazeta dlg(t.machine);
  // No file at all.
  t.machine.TapePos = 500;
  dlg.show();
  QCOMPARE(dlg.ListBox->count(), 0);
  QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
  QCOMPARE(t.machine.TapePos, 0);

  // A file, closed with Zatvori: the name is forgotten, the image stays.
  const QString path = WriteFile(t, "igre.tap", GappedTape());
  t.machine.Config.datoteka = path.toStdString();
  t.machine.TapePos = 500;
  dlg.show();
  QCOMPARE(dlg.ListBox->count(), 2);
  QTest::mouseClick(dlg.btnZatvori, Qt::LeftButton);
  QVERIFY(t.machine.Config.datoteka.empty());
  QVERIFY(dlg.lblKazeta->text().isEmpty());
  QCOMPARE(dlg.ListBox->count(), 0);
  // Closing the file does not move the tape; only the OK after it does.
  QCOMPARE(t.machine.TapePos, 500);
  QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
  QCOMPARE(t.machine.TapePos, 0);
}

void TestKazetaForm::keysAndCloseBoxLeavePosition() {
  lurak::test::MachineInTempDir t;
  t.machine.Config.datoteka = WriteFile(t, "igre.tap", GappedTape()).toStdString();
  t.machine.TapePos = 999;
  TfrmKazeta dlg(t.machine);
  dlg.show();
  // Records any file dialog the keys might open, so that Enter setting off btnOtvori would show up
  // in specs.
  lurak::test::FakeDialogs fake;
  // No cancel button and no default button: Escape and Enter on the list do
  // nothing.
  QTest::keyClick(dlg.ListBox, Qt::Key_Escape);
  QTest::keyClick(dlg.ListBox, Qt::Key_Return);
  QVERIFY(dlg.isVisible());
  QVERIFY(fake.specs.empty());
  dlg.close();
  QVERIFY(!dlg.isVisible());
  QCOMPARE(dlg.result(), int(QDialog::Rejected));
  QCOMPARE(t.machine.TapePos, 999);
}

// Portable: the program's folder every time. Installed: the home first,
// then the folder of the tape chosen last.
void TestKazetaForm::openStartsInTheProgramFolderOrTheHome() {
  for (const bool installed : {false, true}) {
    lurak::test::MachineInTempDir t;
    lurak::test::FakeDialogs fake;
    QTemporaryDir home, tapes;
    // The installed case is set up by pointing DataDir at ProgramDir and giving DialogDir a
    // starting folder; the portable case leaves all three as they were.
    if (installed) {
      t.machine.DataDir = t.machine.ProgramDir;
      t.machine.DialogDir = home.path().toStdString() + "/";
    }
    const QString tape = QDir(tapes.path()).filePath(QStringLiteral("prva.tap"));
    QFile f(tape);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(GappedTape());
    // Closed before the dialog reads it, so no bytes are left in the write buffer.
    f.close();
    TfrmKazeta dlg(t.machine);
    dlg.show();
    fake.answer = tape;
    QTest::mouseClick(dlg.btnOtvori, Qt::LeftButton);
    // An empty answer is a cancel. The second click is there only to record the folder it would
    // start in, and the tape chosen first must remain.
    fake.answer.clear();
    QTest::mouseClick(dlg.btnOtvori, Qt::LeftButton);
    QCOMPARE(fake.specs.size(), size_t{2});
    const QDir first(fake.specs[0].directory), second(fake.specs[1].directory);
    // Compared as QDir and not as text, so the slash added to DialogDir does not matter.
    QCOMPARE(first, installed ? QDir(home.path()) : QDir(t.dir.path()));
    QCOMPARE(second, installed ? QDir(tapes.path()) : QDir(t.dir.path()));
    QCOMPARE(t.machine.Config.datoteka, tape.toStdString());
  }
}

void TestKazetaForm::openChoosesFileOrCancels() {
  lurak::test::MachineInTempDir t;
  lurak::test::FakeDialogs fake;
  const QString first = WriteFile(t, "prva.tap", TapeFile({{360, "PRVA      ", 'B', 1234, 0}}));
  const QString second = WriteFile(t, "igre.tap", GappedTape());
  t.machine.Config.datoteka = first.toStdString();
  t.machine.TapePos = 360;
  TfrmKazeta dlg(t.machine);
  dlg.show();
  // A count of 1234 outgrows its three places and pushes the rest of the line to the right instead
  // of being cut.
  QCOMPARE(Lines(dlg.ListBox), QStringList{QStringLiteral("PRVA       B 1234 blokova")});

  fake.answer.clear();  // cancelled: nothing changes
  QTest::mouseClick(dlg.btnOtvori, Qt::LeftButton);
  QCOMPARE(fake.specs.size(), size_t{1});
  // Refers to an element of fake.specs, so it is read before the next click adds another.
  const lurak::ui::FileDialogSpec& spec = fake.specs.front();
  QVERIFY(!spec.save);
  QCOMPARE(spec.filter, QStringLiteral("Tap datoteke (*.tap)"));
  QCOMPARE(spec.defaultSuffix, QStringLiteral("tap"));
  QCOMPARE(spec.directory, QString::fromStdString(t.machine.ProgramDir));
  QCOMPARE(t.machine.Config.datoteka, first.toStdString());
  QCOMPARE(dlg.ListBox->count(), 1);

  fake.answer = second;
  QTest::mouseClick(dlg.btnOtvori, Qt::LeftButton);
  QCOMPARE(t.machine.Config.datoteka, second.toStdString());
  QCOMPARE(dlg.lblKazeta->text(), second);
  QCOMPARE(dlg.ListBox->count(), 2);
  // The new image is in place at once; the position moves only with OK.
  QCOMPARE(t.machine.TapeImage[18 * 2 + 13], uint8_t{'C'});
  QCOMPARE(t.machine.TapePos, 360);
  QVERIFY(fake.errors.isEmpty());
}

void TestKazetaForm::unreadableFileShowsErrorAndStillOpens() {
  lurak::test::MachineInTempDir t;
  // Has to exist before show(), which is where the missing file is reported.
  lurak::test::FakeDialogs fake;
  const std::string missing = t.Path("nema.tap").toStdString();
  t.machine.Config.datoteka = missing;
  TfrmKazeta dlg(t.machine);
  dlg.show();
  QCOMPARE(fake.errors, QStringList{QStringLiteral("File not found")});
  QVERIFY(dlg.isVisible());
  QCOMPARE(dlg.ListBox->count(), 0);
  // A file that cannot be read keeps its name in the settings, unlike one closed with btnZatvori.
  QCOMPARE(t.machine.Config.datoteka, missing);
  QCOMPARE(dlg.lblKazeta->text(), QString::fromStdString(missing));
}

QTEST_MAIN(TestKazetaForm)
#include "tst_kazetaform.moc"
