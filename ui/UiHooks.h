// Replaceable pieces of the windows' contact with the user, so that tests
// never wait on a real file dialog or message box.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace lurak::ui {

struct FileDialogSpec {
  bool save = false;
  QString title;
  QString filter;         // Qt filter text, e.g. "Tap datoteke (*.tap)"
  QString defaultSuffix;  // without the dot
  QString directory;      // initial folder
};

// Returns the chosen path, or an empty string when the user cancels.
using FileChooser = std::function<QString(QWidget* parent, const FileDialogSpec& spec)>;
// Shows the standard error box: the program's title, the text, OK.
using ErrorReporter = std::function<void(QWidget* parent, const QString& text)>;

FileChooser& ActiveFileChooser();      // default: QFileDialog
ErrorReporter& ActiveErrorReporter();  // default: a modal critical QMessageBox

}  // namespace lurak::ui
