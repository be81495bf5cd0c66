// The setup dialog: what it shows for the settings, and what accept and
// cancel store.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <utility>

#include "DialogTestSupport.h"
#include "media/Settings.h"
#include "ui/SetupForm.h"

using lurak::ui::TfrmSetup;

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
  void typedTextCountsAsTheItemItSpells_data();
  void typedTextCountsAsTheItemItSpells();
  void tabOrder();
};

namespace {

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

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
  lurak::ReadSettings(t.machine);
  TfrmSetup dlg(t.machine);
  QCOMPARE(dlg.windowTitle(), QStringLiteral("Postavke"));
  QCOMPARE(dlg.size(), QSize(345, 177));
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
}

void TestSetupForm::turboTwoShowsTickedAndStoresOne() {
  lurak::test::MachineInTempDir t;
  lurak::ReadSettings(t.machine);
  t.machine.settings.turbo = 2;
  TfrmSetup dlg(t.machine);
  dlg.show();
  QVERIFY(dlg.CheckBox1->isChecked());
  QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(t.machine.settings.turbo, 1);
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
  const lurak::Settings before = t.machine.settings;
  const int32_t pacingBefore = t.machine.PacingOn;
  TfrmSetup dlg(t.machine);
  dlg.show();
  ChangeEveryControl(dlg);
  QTest::keyClick(dlg.ComboBox3, Qt::Key_Return);  // no default button
  QVERIFY(dlg.isVisible());
  if (escape)
    QTest::keyClick(&dlg, Qt::Key_Escape);
  else
    QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
  QVERIFY(!dlg.isVisible());
  QCOMPARE(dlg.result(), int(QDialog::Rejected));
  const lurak::Settings& s = t.machine.settings;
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
  const lurak::Settings& s = t.machine.settings;
  QCOMPARE(s.aktivni, 1);
  QCOMPARE(s.x2, 1);
  QCOMPARE(s.uspori, 0);
  QCOMPARE(t.machine.PacingOn, 0);
  QCOMPARE(s.zvuk, 0);
  QCOMPARE(s.turbo, 1);

  // Shown again, the dialog reflects what was stored.
  dlg.show();
  QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("verzija 102"));
  QCOMPARE(dlg.ComboBox2->currentText(), QStringLiteral("dvostruko"));
  QCOMPARE(dlg.ComboBox3->currentText(), QStringLiteral("najbrže što može"));
  dlg.ComboBox3->setCurrentIndex(0);
  dlg.BitBtn1Click();
  QCOMPARE(t.machine.settings.uspori, 1);
  QCOMPARE(t.machine.PacingOn, 1);
}

void TestSetupForm::romItemsStandForTheirSets_data() {
  QTest::addColumn<QStringList>("descriptions");  // opis1..opis5
  QTest::addColumn<int>("aktivni");
  QTest::addColumn<QStringList>("items");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("choose");  // item to pick before accepting, -1: none
  QTest::addColumn<int>("stored");
  QTest::newRow("blank set before described ones") << QStringList{" \t", "A", "", "B", ""} << 4
                                                   << QStringList{"A", "B"} << "B" << -1 << 4;
  QTest::newRow("choosing after a gap") << QStringList{"", "A", "", "B", ""} << 2 << QStringList{"A", "B"} << "A"
                                        << 1 << 4;
  QTest::newRow("active set not listed") << QStringList{"A", "", "", "", ""} << 3 << QStringList{"A"} << ""
                                         << -1 << 3;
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
  for (int n = 1; n <= 5; ++n) t.machine.settings.opis[n] = descriptions[n - 1].toStdString();
  t.machine.settings.aktivni = aktivni;
  TfrmSetup dlg(t.machine);
  dlg.show();
  QCOMPARE(Items(dlg.ComboBox1), items);
  QCOMPARE(dlg.ComboBox1->currentText(), shown);
  if (choose >= 0) dlg.ComboBox1->setCurrentIndex(choose);
  dlg.BitBtn1Click();
  QCOMPARE(t.machine.settings.aktivni, stored);
}

void TestSetupForm::typedTextCountsAsTheItemItSpells_data() {
  QTest::addColumn<QString>("rom");
  QTest::addColumn<QString>("size");
  QTest::addColumn<int>("aktivni");
  QTest::addColumn<int>("x2");
  QTest::newRow("items spelled out") << "verzija 102" << "dvostruko" << 1 << 1;
  // No item: the ROM set stays, the size is stored as no selection (-1,
  // which shows the normal size).
  QTest::newRow("no such items") << "verzija 999" << "ogromno" << 2 << -1;
}

void TestSetupForm::typedTextCountsAsTheItemItSpells() {
  QFETCH(QString, rom);
  QFETCH(QString, size);
  QFETCH(int, aktivni);
  QFETCH(int, x2);
  lurak::test::MachineInTempDir t;
  lurak::ReadSettings(t.machine);
  TfrmSetup dlg(t.machine);
  dlg.show();
  for (auto [box, text] : {std::pair{dlg.ComboBox1, rom}, std::pair{dlg.ComboBox2, size}}) {
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
    QCOMPARE(box->currentText(), text);
  }
  QCOMPARE(dlg.ComboBox1->count(), 2);  // typing adds no item
  dlg.BitBtn1Click();
  QCOMPARE(t.machine.settings.aktivni, aktivni);
  QCOMPARE(t.machine.settings.x2, x2);
}

void TestSetupForm::tabOrder() {
  lurak::test::MachineInTempDir t;
  lurak::ReadSettings(t.machine);
  TfrmSetup dlg(t.machine);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
  const QList<QWidget*> expected{dlg.ComboBox1, dlg.ComboBox2, dlg.ComboBox3, dlg.BitBtn1,
                                 dlg.BitBtn2,   dlg.CheckBox,  dlg.CheckBox1, dlg.ComboBox1};
  dlg.ComboBox1->setFocus();
  QList<QWidget*> order{QApplication::focusWidget()};
  while (order.size() < expected.size()) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget();
  }
  QCOMPARE(order, expected);
}

QTEST_MAIN(TestSetupForm)
#include "tst_setupform.moc"
