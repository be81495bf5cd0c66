// SPDX-License-Identifier: MIT
// The tape dialog: open a tape file, see its directory as a list of
// recordings, and position the tape at the chosen one, or close the tape.
#pragma once

#include <QDialog>
#include <vector>

#include "machine/Machine.h"
#include "ui/UiHooks.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace lurak::ui {

class TfrmKazeta : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmKazeta(lurak::Machine& m, QWidget* parent = nullptr);

  // Handlers, public so that tests can drive them as the events would.
  void FormShow();
  void btnOtvoriClick();
  void btnZatvoriClick();
  void btnOKClick();
  void ListBoxDblClick();
  // Reads the file named by the settings and fills the list. Throws IoError.
  void UcitajKazetu();

  QLabel* lblKazeta = nullptr;
  QListWidget* ListBox = nullptr;
  QPushButton* btnOtvori = nullptr;
  QPushButton* btnZatvori = nullptr;
  QPushButton* btnOK = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetPathLabel(const QString& path);
  void ClearList();
  void LoadAndReport();

  lurak::Machine& m_;
  DialogFolder tapeFolder_{m_};
  // The directory entry each line of the list was built from.
  std::vector<int> lineEntries_;
};

}  // namespace lurak::ui
