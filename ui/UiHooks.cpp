#include "ui/UiHooks.h"

#include <QFileDialog>
#include <QMessageBox>

namespace lurak::ui {

FileChooser& ActiveFileChooser() {
  static FileChooser chooser = [](QWidget* parent, const FileDialogSpec& spec) -> QString {
    QFileDialog dialog(parent, spec.title, spec.directory, spec.filter);
    dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(spec.defaultSuffix);
    // Saving replaces an existing file without asking, as the machine's
    // own program always did.
    if (spec.save) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
  };
  return chooser;
}

ErrorReporter& ActiveErrorReporter() {
  static ErrorReporter reporter = [](QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lurak emulator"), text, QMessageBox::Ok, parent);
    box.exec();
  };
  return reporter;
}

}  // namespace lurak::ui
