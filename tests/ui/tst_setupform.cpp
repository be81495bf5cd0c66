// SPDX-License-Identifier: MIT
// The setup dialog: what it shows for the settings, and what accept and
// cancel store.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <cstdint>

#include "DialogTestSupport.h"
#include "machine/MachineFiles.h"
#include "ui/SetupForm.h"

using lurak::ui::TfrmSetup;

// Checks how the setup dialog turns settings into controls and back. Each test fills Config with
// ReadSettings in a temporary folder, changes it where needed, shows the dialog, works the
// controls and then compares Config and PacingOn. Showing sets the controls from Config, and only
// accepting writes back. The three lists map differently: a ROM item stands for the number of a
// described set, a size item for its own index in x2, and a pace item for 1 minus its index in
// uspori, which PacingOn follows. A value without an item must survive being accepted.
class TestSetupForm : public QObject {
  Q_OBJECT

 private slots:
  void showsDefaultSettings();
  void turboTwoShowsTickedAndStoresOne();
  void cancelChangesNothing_data();
  void cancelChangesNothing();
  void acceptStoresValues();
  void romItemsStandForTheirSets_data();
  void romItemsStandForTheirSets();
  void typingPicksOnlyItems_data();
  void typingPicksOnlyItems();
  void valuesNoItemStandsForStay_data();
  void valuesNoItemStandsForStay();
  void tabOrder();
};

namespace {

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// Counts on the default settings, from which each of the five calls is a real change; accepted,
// they give aktivni 1, x2 1, uspori 0, zvuk 0 and turbo 1. Call it after show(), which sets the
// controls from the settings again.
void ChangeEveryControl(TfrmSetup& dlg) {
  dlg.ComboBox1->setCurrentIndex(0);
  dlg.ComboBox2->setCurrentIndex(1);
  dlg.ComboBox3->setCurrentIndex(1);
  dlg.CheckBox->setChecked(!dlg.CheckBox->isChecked());
  dlg.CheckBox1->setChecked(!dlg.CheckBox1->isChecked());
}

}  // namespace

void TestSetupForm::showsDefaultSettings() {
  lurak::test::MachineInTempDir t;
  // The values expected below are the defaults this leaves in a fresh folder: set 2, normal size,
  // pacing on, sound on, turbo off.
  lurak::ReadSettings(t.machine);
  TfrmSetup dlg(t.machine);
  QCOMPARE(dlg.windowTitle(), QStringLiteral("Postavke"));
  QCOMPARE(dlg.size(), QSize(345, 177));
  // Every showing lists the same items afresh.
  for (int showing = 1; showing <= 2; ++showing) {
    dlg.show();
    QCOMPARE(Items(dlg.ComboBox1), (QStringList{QStringLiteral("verzija 102"), QStringLiteral("verzija 103")}));
    QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("verzija 103"));
    QCOMPARE(Items(dlg.ComboBox2), (QStringList{QStringLiteral("normalno"), QStringLiteral("dvostruko")}));
    QCOMPARE(dlg.ComboBox2->currentText(), QStringLiteral("normalno"));
    QCOMPARE(Items(dlg.ComboBox3),
             (QStringList{QStringLiteral("uspori na brzinu Luraka"), QStringLiteral("najbrže što može")}));
    QCOMPARE(dlg.ComboBox3->currentText(), QStringLiteral("uspori na brzinu Luraka"));
    QCOMPARE(dlg.CheckBox->text(), QStringLiteral("zvuk kod učitavanja sa kazete"));
    QVERIFY(dlg.CheckBox->isChecked());
    QCOMPARE(dlg.CheckBox1->text(), QStringLiteral("ubrzano učitavanje sa kazete"));
    QVERIFY(!dlg.CheckBox1->isChecked());
    QCOMPARE(dlg.BitBtn1->text(), QStringLiteral("&Prihvati"));
    QCOMPARE(dlg.BitBtn2->text(), QStringLiteral("&Otkaži"));
    // Hides the dialog without storing anything, so the second showing starts from the same
    // settings.
    dlg.reject();
  }
}

void TestSetupForm::turboTwoShowsTickedAndStoresOne() {
  lurak::test::MachineInTempDir t;
  lurak::ReadSettings(t.machine);
  // A tick box has only two states, so 2 shows as ticked and cannot be told from 1 on the way
  // back: accepting the untouched dialog stores 1.
  t.machine.Config.turbo = 2;
  TfrmSetup dlg(t.machine);
  dlg.show();
  QVERIFY(dlg.CheckBox1->isChecked());
  QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(t.machine.Config.turbo, 1);
}

void TestSetupForm::cancelChangesNothing_data() {
  QTest::addColumn<bool>("escape");
  QTest::newRow("Otkaži") << false;
  QTest::newRow("Escape") << true;
}

void TestSetupForm::cancelChangesNothing() {
  QFETCH(bool, escape);
  lurak::test::MachineInTempDir t;
  lurak::ReadSettings(t.machine);
  // A copy, not a reference, because the dialog works on Config itself. PacingOn lies outside
  // Config and is saved separately.
  const lurak::Settings before = t.machine.Config;
  const int32_t pacingBefore = t.machine.PacingOn;
  TfrmSetup dlg(t.machine);
  dlg.show();
  ChangeEveryControl(dlg);
  // Pressed after the controls were changed, so an unwanted accept would also show in the values
  // below.
  QTest::keyClick(dlg.ComboBox3, Qt::Key_Return);  // no default button
  QVERIFY(dlg.isVisible());
  if (escape)
    QTest::keyClick(&dlg, Qt::Key_Escape);
  else
    QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
  QVERIFY(!dlg.isVisible());
  QCOMPARE(dlg.result(), int(QDialog::Rejected));
  const lurak::Settings& s = t.machine.Config;
  QCOMPARE(s.aktivni, before.aktivni);
  QCOMPARE(s.x2, before.x2);
  QCOMPARE(s.uspori, before.uspori);
  QCOMPARE(s.zvuk, before.zvuk);
  QCOMPARE(s.turbo, before.turbo);
  QCOMPARE(t.machine.PacingOn, pacingBefore);
}

void TestSetupForm::acceptStoresValues() {
  lurak::test::MachineInTempDir t;
  lurak::ReadSettings(t.machine);
  TfrmSetup dlg(t.machine);
  dlg.show();
  ChangeEveryControl(dlg);
  QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  const lurak::Settings& s = t.machine.Config;
  // Item 0 is set 1: set numbers start at 1, item indexes at 0.
  QCOMPARE(s.aktivni, 1);
  QCOMPARE(s.x2, 1);
  // The pace list runs the other way round: item 1, full speed, stores 0, and PacingOn has to
  // change along with it.
  QCOMPARE(s.uspori, 0);
  QCOMPARE(t.machine.PacingOn, 0);
  QCOMPARE(s.zvuk, 0);
  QCOMPARE(s.turbo, 1);

  // Shown again, the dialog reflects what was stored.
  dlg.show();
  QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("verzija 102"));
  QCOMPARE(dlg.ComboBox2->currentText(), QStringLiteral("dvostruko"));
  QCOMPARE(dlg.ComboBox3->currentText(), QStringLiteral("najbrže što može"));
  // Going back to item 0 checks the other direction, from 0 to 1, for both uspori and PacingOn.
  dlg.ComboBox3->setCurrentIndex(0);
  dlg.BitBtn1Click();
  QCOMPARE(t.machine.Config.uspori, 1);
  QCOMPARE(t.machine.PacingOn, 1);
}

void TestSetupForm::romItemsStandForTheirSets_data() {
  QTest::addColumn<QStringList>("descriptions");  // opis1..opis5
  QTest::addColumn<int>("aktivni");
  QTest::addColumn<QStringList>("items");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("choose");  // item to pick before accepting, -1: none
  QTest::addColumn<int>("stored");
  QTest::newRow("blank set before described ones")
      << QStringList{" \t", "A", "", "B", ""} << 4 << QStringList{"A", "B"} << "B" << -1 << 4;
  QTest::newRow("choosing after a gap") << QStringList{"", "A", "", "B", ""} << 2 << QStringList{"A", "B"} << "A" << 1
                                        << 4;
  QTest::newRow("active set not listed") << QStringList{"A", "", "", "", ""} << 3 << QStringList{"A"} << "" << -1 << 3;
  QTest::newRow("no described set") << QStringList{"", "", "", "", ""} << 2 << QStringList{} << "" << -1 << 2;
}

void TestSetupForm::romItemsStandForTheirSets() {
  QFETCH(QStringList, descriptions);
  QFETCH(int, aktivni);
  QFETCH(QStringList, items);
  QFETCH(QString, shown);
  QFETCH(int, choose);
  QFETCH(int, stored);
  lurak::test::MachineInTempDir t;
  lurak::ReadSettings(t.machine);
  // opis is indexed by set number from 1, the list of descriptions from 0.
  for (int n = 1; n <= 5; ++n) t.machine.Config.opis[n] = descriptions[n - 1].toStdString();
  t.machine.Config.aktivni = aktivni;
  TfrmSetup dlg(t.machine);
  dlg.show();
  QCOMPARE(Items(dlg.ComboBox1), items);
  QCOMPARE(dlg.ComboBox1->currentText(), shown);
  // With -1 the box is left alone, which tests that accepting alone keeps the active set.
  if (choose >= 0) dlg.ComboBox1->setCurrentIndex(choose);
  dlg.BitBtn1Click();
  QCOMPARE(t.machine.Config.aktivni, stored);
}

void TestSetupForm::typingPicksOnlyItems_data() {
  QTest::addColumn<int>("box");  // 1, 2 or 3
  QTest::addColumn<QString>("typed");
  // The first seven letters fit both items, the 9 fits neither.
  QTest::newRow("ROM set") << 1 << "verzija9";
  QTest::newRow("size") << 2 << "ogromno";
  QTest::newRow("pace") << 3 << "srednje";
  // This letter begins "najbrže što može", so the choice may move to the second item. The test
  // therefore reads which item is shown instead of expecting a fixed one.
  QTest::newRow("pace, start of the second item") << 3 << "n";
}

// Every list is a plain drop-down: what the user types can only pick one of
// its items, and accepting stores the value of the item shown.
void TestSetupForm::typingPicksOnlyItems() {
  QFETCH(int, box);
  QFETCH(QString, typed);
  lurak::test::MachineInTempDir t;
  lurak::ReadSettings(t.machine);
  TfrmSetup dlg(t.machine);
  dlg.show();
  // Without an active window there is no focus widget to send the keys to.
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
  QComboBox* const boxes[] = {dlg.ComboBox1, dlg.ComboBox2, dlg.ComboBox3};
  QComboBox* combo = boxes[box - 1];
  const QStringList items = Items(combo);
  combo->setFocus();
  QTest::keyClicks(QApplication::focusWidget(), typed);
  QVERIFY2(items.contains(combo->currentText()), qPrintable(combo->currentText()));
  // Typed text must not be added to the list as a new item either.
  QCOMPARE(Items(combo), items);
  const int shown = combo->currentIndex();
  QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
  const lurak::Settings& s = t.machine.Config;
  // Only the box typed into may differ from the defaults 2, 0 and 1. With the second pace item
  // shown, for example, uspori must be 1 - 1 = 0. Index plus one is right for the ROM box here
  // because the two default sets are numbers 1 and 2, with no gap.
  QCOMPARE(s.aktivni, box == 1 ? shown + 1 : 2);
  QCOMPARE(s.x2, box == 2 ? shown : 0);
  QCOMPARE(s.uspori, box == 3 ? 1 - shown : 1);
  QCOMPARE(t.machine.PacingOn, s.uspori);
  dlg.show();
  QCOMPARE(combo->currentIndex(), shown);
}

void TestSetupForm::valuesNoItemStandsForStay_data() {
  QTest::addColumn<QByteArray>("key");
  QTest::addColumn<int>("value");
  // The pace index is 1 - uspori, which for this value would be 2147483649 and overflow 32 bits,
  // so the extremes have to be caught before any such subtraction.
  QTest::newRow("uspori -2147483648") << QByteArray("uspori") << int(INT32_MIN);
  QTest::newRow("uspori 2147483647") << QByteArray("uspori") << int(INT32_MAX);
  QTest::newRow("uspori 2") << QByteArray("uspori") << 2;
  QTest::newRow("uspori -1") << QByteArray("uspori") << -1;
  QTest::newRow("x2 -2147483648") << QByteArray("x2") << int(INT32_MIN);
  // x2 is used as the index directly, and the last item has index 1.
  QTest::newRow("x2 5") << QByteArray("x2") << 5;
}

// A hand-edited value that no item stands for shows no item; accepting
// without choosing one keeps the value.
void TestSetupForm::valuesNoItemStandsForStay() {
  QFETCH(QByteArray, key);
  QFETCH(int, value);
  lurak::test::MachineInTempDir t;
  lurak::ReadSettings(t.machine);
  // Selects both the setting that gets the odd value and the box that must show no item for it.
  const bool pace = key == "uspori";
  (pace ? t.machine.Config.uspori : t.machine.Config.x2) = value;
  TfrmSetup dlg(t.machine);
  dlg.show();
  QComboBox* combo = pace ? dlg.ComboBox3 : dlg.ComboBox2;
  QCOMPARE(combo->currentIndex(), -1);
  QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(pace ? t.machine.Config.uspori : t.machine.Config.x2, value);
  // The setting not under test keeps its default: x2 is 0, uspori is 1.
  QCOMPARE(pace ? t.machine.Config.x2 : t.machine.Config.uspori, pace ? 0 : 1);
  // PacingOn takes the value as it is, so 2 stays 2 and is not reduced to 1.
  if (pace) QCOMPARE(t.machine.PacingOn, value);
}

void TestSetupForm::tabOrder() {
  lurak::test::MachineInTempDir t;
  lurak::ReadSettings(t.machine);
  TfrmSetup dlg(t.machine);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
  // The buttons come before the tick boxes. The first box is repeated at the end to show that Tab
  // wraps around.
  const QList<QWidget*> expected{dlg.ComboBox1, dlg.ComboBox2, dlg.ComboBox3, dlg.BitBtn1,
                                 dlg.BitBtn2,   dlg.CheckBox,  dlg.CheckBox1, dlg.ComboBox1};
  dlg.ComboBox1->setFocus();
  QList<QWidget*> order{QApplication::focusWidget()};
  // Each Tab goes to whichever widget has the focus by then. The loop ends by count, so a wrong
  // order fails in the comparison and cannot run forever.
  while (order.size() < expected.size()) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget();
  }
  QCOMPARE(order, expected);
}

QTEST_MAIN(TestSetupForm)
#include "tst_setupform.moc"
