// SPDX-License-Identifier: MIT
// What the dialog tests share: a machine in a temporary program folder with
// a host that needs no window, and a file chooser and error box that answer
// without asking anyone.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "machine/Machine.h"
#include "tests/support/QuietHost.h"
#include "ui/UiHooks.h"

namespace lurak::test {

// A host that shows errors through the error box, as the main window's does.
struct DialogHost : QuietHost {
  void ShowError(const std::string& text) override { ui::ActiveErrorReporter()(nullptr, QString::fromStdString(text)); }
};

struct MachineInTempDir {
  MachineInTempDir() : machine(dir.path().toStdString(), host) {}
  QString Path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  DialogHost host;
  Machine machine;
};

// Replaces the file chooser and the error box for one test and restores
// them afterwards.
class FakeDialogs {
 public:
  FakeDialogs() : savedChooser_(ui::ActiveFileChooser()), savedReporter_(ui::ActiveErrorReporter()) {
    ui::ActiveFileChooser() = [this](QWidget*, const ui::FileDialogSpec& spec) {
      specs.push_back(spec);
      return answer;
    };
    ui::ActiveErrorReporter() = [this](QWidget*, const QString& text) { errors << text; };
  }
  ~FakeDialogs() {
    ui::ActiveFileChooser() = savedChooser_;
    ui::ActiveErrorReporter() = savedReporter_;
  }
  FakeDialogs(const FakeDialogs&) = delete;
  FakeDialogs& operator=(const FakeDialogs&) = delete;

  QString answer;  // what the chooser returns; empty: cancelled
  std::vector<ui::FileDialogSpec> specs;
  QStringList errors;

 private:
  ui::FileChooser savedChooser_;
  ui::ErrorReporter savedReporter_;
};

}  // namespace lurak::test
