// SPDX-License-Identifier: MIT
// What the paste tests share: a program folder with the free ROM (which
// reads the keyboard as a user's machine does), and a run of the main
// window that ends once a condition holds.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "UiTestSupport.h"
#include "ui/MainForm.h"

namespace lurak::uitest {

// The build's free ROM images and its settings file, which makes the free
// ROM set active.
class FreeRomFolder {
 public:
  FreeRomFolder() {
    for (const char* f : {"lurak-bas.rom", "lurak-crt.rom", "LurakEmulator.ini"})
      QFile::copy(QDir(QStringLiteral(LURAK_OUT)).filePath(QString::fromLatin1(f)),
                  QDir(dir_.path()).filePath(QString::fromLatin1(f)));
  }
  QString Path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

// Clicks Run and, between two slices, `step` once (after delayMs), then
// looks at `done` after every slice's events until it holds and clicks Stop.
// False when the watchdog had to stop the machine (after watchdogMs).
inline bool RunUntil(lurak::ui::TfrmMain& form, const std::function<void()>& step, const std::function<bool()>& done,
                     int delayMs = 50, int watchdogMs = 20000) {
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) {
      poll.stop();
      form.sbStopClick();
    }
  });
  return WhileRunning(
      form.machine(), [&] { form.sbRunClick(); },
      [&] {
        if (step) step();
        poll.start(1);
      },
      delayMs, watchdogMs);
}

}  // namespace lurak::uitest
