// SPDX-License-Identifier: MIT
// Replaceable pieces of the windows' contact with the user, so that tests
// never wait on a real file dialog or message box.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace lurak {
struct Machine;
}

namespace lurak::ui {

struct FileDialogSpec {
  bool save = false;
  QString title;
  QString filter;                 // Qt filter text, e.g. "Tap datoteke (*.tap)"
  QString defaultSuffix;          // without the dot
  QString directory;              // initial folder, or a file in it to propose
  bool confirmOverwrite = false;  // a save asks before replacing a file
};

// Returns the chosen path, or an empty string when the user cancels.
using FileChooser = std::function<QString(QWidget* parent, const FileDialogSpec& spec)>;
// Shows the standard error box: the program's title, the text, OK. What
// follows a blank line in the text is the error's detail (the file's name,
// a hint), shown below the error itself.
using ErrorReporter = std::function<void(QWidget* parent, const QString& text)>;
// Returns the chosen folder, or an empty string when the user cancels.
using FolderChooser = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;

// Where a file dialog opens. Portable: the program's folder, every time.
// Installed: the user's home until a file has been chosen, then the folder
// of the last file chosen.
class DialogFolder {
 public:
  explicit DialogFolder(const lurak::Machine& m) : m_(m) {}
  QString Get() const;
  void Chosen(const QString& path);

 private:
  const lurak::Machine& m_;
  QString last_;
};

FileChooser& ActiveFileChooser();      // default: QFileDialog
ErrorReporter& ActiveErrorReporter();  // default: a modal critical QMessageBox
FolderChooser& ActiveFolderChooser();  // default: QFileDialog for folders

// The error's text with its detail after a blank line.
QString WithDetail(const QString& text, const QString& detail);

}  // namespace lurak::ui
