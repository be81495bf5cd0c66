// SPDX-License-Identifier: MIT
// The window system's own texts (file dialogs, message boxes, the buttons
// Qt names itself) in Croatian, like the rest of the program.
#pragma once

class QCoreApplication;

namespace lurak::ui {

// Makes Croatian the default locale and installs Qt's Croatian translation
// (qtbase_hr.qm from Qt's translations folder). False when that file is
// not there: the window system's texts then stay in English.
bool InstallCroatian(QCoreApplication& app);

}  // namespace lurak::ui
