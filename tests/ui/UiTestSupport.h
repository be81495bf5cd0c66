// SPDX-License-Identifier: MIT
// What the window tests share: a temporary program folder with small ROM
// images of the tests' own, and a way to act while the machine runs.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "machine/Machine.h"
#include "machine/RunControl.h"
#include "media/Settings.h"

namespace lurak::uitest {

// The CRT image: at reset it clears the top eight screen lines, lights the
// top-left pixel (0x6000 := 0x01), then counts for ever in the 16-bit word
// at 0x0000, so that a test sees whether the processor moves.
//   E000 A9 00     LDA #$00
//   E002 AA        TAX
//   E003 9D 00 60  STA $6000,X
//   E006 E8        INX
//   E007 D0 FA     BNE $E003
//   E009 A9 01     LDA #$01
//   E00B 8D 00 60  STA $6000
//   E00E E6 00     INC $00        the counting loop, 0xE00E..0xE016
//   E010 D0 FC     BNE $E00E
//   E012 E6 01     INC $01
//   E014 4C 0E E0  JMP $E00E
inline QByteArray CounterCrtImage() {
  QByteArray rom(8192, char(0xEA));
  const unsigned char code[] = {0xA9, 0x00, 0xAA, 0x9D, 0x00, 0x60, 0xE8, 0xD0, 0xFA, 0xA9, 0x01, 0x8D,
                                0x00, 0x60, 0xE6, 0x00, 0xD0, 0xFC, 0xE6, 0x01, 0x4C, 0x0E, 0xE0};
  for (size_t i = 0; i < sizeof code; ++i) rom[static_cast<int>(i)] = static_cast<char>(code[i]);
  for (int v = 0x1FFA; v < 0x2000; v += 2) {  // NMI, RESET and IRQ all at 0xE000
    rom[v] = 0x00;
    rom[v + 1] = static_cast<char>(0xE0);
  }
  return rom;
}

inline QByteArray DefaultSettings() { return QByteArray(lurak::DefaultSettingsText); }

// A settings text with one key's value replaced, e.g. ("x2", "1").
inline QByteArray WithSetting(QByteArray text, const QByteArray& key, const QByteArray& value) {
  const QByteArray start = "\n" + key + "=";
  const qsizetype at = text.indexOf(start);
  if (at < 0) return text;
  const qsizetype end = text.indexOf('\r', at + 1);
  return text.left(at + start.size()) + value + text.mid(end);
}

// The default ROM set (set 2: "bas13.rom", "crt13.rom") and, when given, the
// settings file; without one the program creates its default file.
class ProgramFolder {
 public:
  explicit ProgramFolder(const QByteArray& settings = {}) {
    Write(QStringLiteral("bas13.rom"), QByteArray(8192, char(0x60)));
    Write(QStringLiteral("crt13.rom"), CounterCrtImage());
    if (!settings.isEmpty()) Write(QStringLiteral("LurakEmulator.ini"), settings);
  }
  QString Path() const { return dir_.path(); }
  QString File(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  QByteArray Read(const QString& name) const {
    QFile f(File(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void Write(const QString& name, const QByteArray& bytes) const {
    QFile f(File(name));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }

 private:
  QTemporaryDir dir_;
};

// Runs a tool (xdotool, xclip) to its end, given `input` on its standard
// input; false when it failed.
inline bool RunTool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted()) return false;
  if (!input.isEmpty()) p.write(input);
  p.closeWriteChannel();
  return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline constexpr int LoopStart = 0xE00E;
inline constexpr int LoopEnd = 0xE016;

// The counter the test ROM keeps at 0x0000.
inline int Counter(const lurak::Machine& m) { return m.Memory[0] | (m.Memory[1] << 8); }

// Runs `run` (a click on the Run button, which returns only when the
// machine has stopped) and calls `whileRunning` from inside the run, after
// delayMs, between two slices. `whileRunning` ends the run by clicking Stop;
// if it does not, a watchdog stops the machine so that the test ends.
// Returns false when the watchdog had to step in.
inline bool WhileRunning(lurak::Machine& m, const std::function<void()>& run, const std::function<void()>& whileRunning,
                         int delayMs = 50, int watchdogMs = 20000) {
  bool watchdog = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (m.RunState == lurak::ReqNone) {
      watchdog = true;
      lurak::Stop(m);
    }
  });
  guard.start(watchdogMs);
  QTimer::singleShot(delayMs, whileRunning);
  run();
  return !watchdog;
}

}  // namespace lurak::uitest
