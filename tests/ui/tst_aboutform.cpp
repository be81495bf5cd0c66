// SPDX-License-Identifier: MIT
// The about box: its version line, its button and its keys.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "DialogTestSupport.h"
#include "media/Version.h"
#include "ui/AboutForm.h"

using lurak::ui::TfrmAbout;

// Checks the about dialog against a machine made fresh for each test, so a version text changed in
// one cannot reach the other. One test follows the text from the machine into the label over two
// showings of the same dialog; the other sends keys to the dialog and reads its visibility and
// result.
class TestAboutForm : public QObject {
  Q_OBJECT

 private slots:
  void versionLineRebuiltAtEveryShowing();
  void enterClosesEscapeDoesNot();
};

void TestAboutForm::versionLineRebuiltAtEveryShowing() {
  lurak::test::MachineInTempDir t;
  t.machine.VersionText = lurak::ProgramVersion;
  TfrmAbout about(t.machine);
  QCOMPARE(about.windowTitle(), QStringLiteral("O programu"));
  QCOMPARE(about.size(), QSize(316, 273));
  QCOMPARE(about.Image1->pixmap().size(), QSize(300, 168));
  about.show();
  QCOMPARE(about.Label1->text(), QStringLiteral("Lurak emulator - verzija ") + QLatin1String(lurak::ProgramVersion));
  // The shortcuts, each line within its label.
  for (QLabel* line : {about.Label2, about.Label3})
    QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
  for (const char* key : {"Insert", "Esc", "Pause"}) QVERIFY(about.Label2->text().contains(QLatin1String(key)));
  for (const char* key : {"F8", "F9", "F10", "F11", "F12"}) QVERIFY(about.Label3->text().contains(QLatin1String(key)));
  QTest::mouseClick(about.Button1, Qt::LeftButton);
  QVERIFY(!about.isVisible());
  t.machine.VersionText = "2.0";
  about.show();
  QCOMPARE(about.Label1->text(), QStringLiteral("Lurak emulator - verzija 2.0"));
}

void TestAboutForm::enterClosesEscapeDoesNot() {
  lurak::test::MachineInTempDir t;
  TfrmAbout about(t.machine);
  about.show();
  QVERIFY(QTest::qWaitForWindowActive(&about));
  QCOMPARE(about.Button1->text(), QStringLiteral("U redu"));
  QVERIFY(about.Button1->isDefault());
  // A plain QDialog rejects and hides on Escape, so staying visible needs handling in the form.
  QTest::keyClick(&about, Qt::Key_Escape);
  QVERIFY(about.isVisible());
  // The key goes to the dialog, not the button; QDialog turns Return into a click on its default
  // button.
  QTest::keyClick(&about, Qt::Key_Return);
  QVERIFY(!about.isVisible());
  QCOMPARE(about.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestAboutForm)
#include "tst_aboutform.moc"
