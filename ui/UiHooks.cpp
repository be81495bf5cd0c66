// SPDX-License-Identifier: MIT
#include "ui/UiHooks.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "machine/Machine.h"

namespace lurak::ui {

QString DialogFolder::Get() const {
  // With an empty DataDir the remembered folder is ignored, although Chosen goes on recording it.
  if (m_.DataDir.empty() || last_.isEmpty()) return QFile::decodeName(m_.DialogDir.c_str());
  return last_;
}

void DialogFolder::Chosen(const QString& path) {
  // An empty path means a cancelled dialog and leaves the remembered folder alone.
  if (!path.isEmpty()) last_ = QFileInfo(path).absolutePath();
}

FileChooser& ActiveFileChooser() {
  static FileChooser chooser = [](QWidget* parent, const FileDialogSpec& spec) -> QString {
    QFileDialog dialog(parent, spec.title, spec.directory, spec.filter);
    dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(spec.defaultSuffix);
    // Saving replaces an existing file without asking, as the machine's
    // own program always did.
    if (spec.save && !spec.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
  };
  return chooser;
}

ErrorReporter& ActiveErrorReporter() {
  static ErrorReporter reporter = [](QWidget* parent, const QString& text) {
    // Only the first blank line splits: "A\n\nB\n\nC" shows A as the error and "B\n\nC" as its
    // detail. Without one the whole text is the error.
    const qsizetype blank = text.indexOf(QStringLiteral("\n\n"));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lurak emulator"), blank < 0 ? text : text.left(blank),
                    QMessageBox::Ok, parent);
    if (blank >= 0) box.setInformativeText(text.mid(blank + 2));
    box.exec();
  };
  return reporter;
}

FolderChooser& ActiveFolderChooser() {
  static FolderChooser chooser = [](QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
  };
  return chooser;
}

QString WithDetail(const QString& text, const QString& detail) {
  return detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail;
}

}  // namespace lurak::ui
