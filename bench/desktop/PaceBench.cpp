// SPDX-License-Identifier: MIT
// The desktop program's pace and sound, paced, through SDL's disk audio
// driver (SDL_AUDIODRIVER=disk), which plays by writing every buffer the
// device would have played to a file, one buffer per sleep of the buffer's
// length in whole milliseconds: a sound card whose clock runs a little off
// the system's, as a real one does, only more so.
//
// For each program (a silent loop, and square waves at a few half periods,
// each a CRT image that writes 0x8800 every H cycles exactly) a main window
// with the settings at uspori=1 runs it for SECONDS seconds of wall time
// (10 unless given), stopped by a timer as a click on Stop would, and
// prints:
//  - cycles per wall second (the slices run times 20,000 over the time from
//    Run to Stop) and its share of the machine's own 992,250;
//  - the status strip's speed as the window showed it last;
//  - underruns: the times the device found the queue empty and played
//    silence (runs of SDL's silence byte 0x80 in the played file between its
//    first and last sample of the machine's; the machine's own samples are
//    never 0x80), and the share of the played time they took;
//  - the played file's length against the wall time.
// Run:  lurak-bench-pace [SECONDS [H...]]   (default H: 1130 and 55, a
//   439 Hz and a 9,020 Hz tone). Needs no display: QT_QPA_PLATFORM defaults
//   to offscreen.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/Machine.h"
#include "media/Settings.h"
#include "ui/MainForm.h"

namespace {

constexpr double MachineHz = 992250;
constexpr unsigned char SdlSilence = 0x80;

// A CRT image at 0xE000: STA $8800 every h cycles (h >= 7; 0 for a silent
// JMP * loop). The delay between STA (4) and JMP (3): LDX #n with DEX/BNE
// (5n + 1), a BIT zp (3) where the rest is odd, NOPs (2).
QByteArray ToneRom(int h) {
  QByteArray rom(8192, char(0xEA));
  std::vector<unsigned char> code;
  if (h == 0) {
    code = {0x4C, 0x00, 0xE0};
  } else {
    code = {0x8D, 0x00, 0x88};
    int d = h - 7;
    if (d >= 6) {
      int n = std::min((d - 1) / 5, 255);
      int rest = d - (5 * n + 1);
      if (rest % 2 == 1 && rest < 3) {
        --n;
        rest += 5;
      }
      code.insert(code.end(), {0xA2, static_cast<unsigned char>(n), 0xCA, 0xD0, 0xFD});
      d = rest;
    }
    if (d % 2 == 1) {
      code.insert(code.end(), {0x24, 0x00});
      d -= 3;
    }
    for (; d > 0; d -= 2) code.push_back(0xEA);
    code.insert(code.end(), {0x4C, 0x00, 0xE0});
  }
  for (size_t i = 0; i < code.size(); ++i) rom[static_cast<int>(i)] = static_cast<char>(code[i]);
  for (int v = 0x1FFA; v < 0x2000; v += 2) {
    rom[v] = 0x00;
    rom[v + 1] = static_cast<char>(0xE0);
  }
  return rom;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

struct Figures {
  double cyclesPerSecond = 0;
  QString status;
  int underruns = 0;
  double silentShare = 0;  // of the played time between the machine's first and last sample
  double playedSeconds = 0;
  double wallSeconds = 0;
};

Figures RunPaced(int h, double seconds, const QString& played) {
  QTemporaryDir dir;
  const auto file = [&](const char* name) { return QDir(dir.path()).filePath(QString::fromLatin1(name)); };
  // The default settings are paced (uspori=1).
  WriteFile(file("LurakEmulator.ini"), QByteArray(lurak::DefaultSettingsText));
  WriteFile(file("bas13.rom"), QByteArray(8192, char(0x60)));
  WriteFile(file("crt13.rom"), ToneRom(h));
  QFile::remove(played);

  Figures out;
  {
    lurak::ui::TfrmMain f(dir.path());
    f.show();
    QApplication::processEvents();
    QElapsedTimer wall;
    uint64_t slices0 = 0;
    QTimer stopper;
    stopper.setInterval(5);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
      if (!wall.isValid()) {
        wall.start();
        slices0 = f.machine().SliceNumber;
      }
      out.status = f.pnlStatus->text();
      if (wall.elapsed() >= static_cast<qint64>(seconds * 1000)) {
        out.wallSeconds = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
        out.cyclesPerSecond =
            static_cast<double>(f.machine().SliceNumber - slices0) * f.machine().Cpu.Period / out.wallSeconds;
        f.sbStopClick();
      }
    });
    stopper.start();
    f.sbRunClick();
  }

  QFile p(played);
  const QByteArray bytes = p.open(QIODevice::ReadOnly) ? p.readAll() : QByteArray();
  out.playedSeconds = static_cast<double>(bytes.size()) / 22050;
  qsizetype first = 0, last = bytes.size();
  while (first < last && static_cast<unsigned char>(bytes[first]) == SdlSilence) ++first;
  while (last > first && static_cast<unsigned char>(bytes[last - 1]) == SdlSilence) --last;
  qsizetype silent = 0;
  for (qsizetype i = first; i < last; ++i) {
    if (static_cast<unsigned char>(bytes[i]) != SdlSilence) continue;
    ++silent;
    if (static_cast<unsigned char>(bytes[i - 1]) != SdlSilence) ++out.underruns;
  }
  out.silentShare = last > first ? static_cast<double>(silent) / static_cast<double>(last - first) : 0;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir scratch;
  const QString played = QDir(scratch.path()).filePath(QStringLiteral("played.raw"));
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(played));
  QApplication app(argc, argv);

  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  std::vector<int> halves = {0};
  for (int i = 2; i < argc; ++i) halves.push_back(std::atoi(argv[i]));
  if (argc <= 2) halves.insert(halves.end(), {1130, 55});

  std::printf("%-14s %12s %8s %-22s %9s %8s %9s %9s\n", "program", "cycles/s", "speed%", "status", "underruns",
              "silent%", "played_s", "wall_s");
  for (const int h : halves) {
    const Figures f = RunPaced(h, seconds, played);
    const std::string name = h == 0 ? std::string("silent")
                                    : "H=" + std::to_string(h) + " " + std::to_string(int(MachineHz / (2 * h))) + "Hz";
    std::printf("%-14s %12.0f %8.2f %-22s %9d %8.2f %9.3f %9.3f\n", name.c_str(), f.cyclesPerSecond,
                f.cyclesPerSecond / MachineHz * 100, qPrintable(f.status.isEmpty() ? QStringLiteral("-") : f.status),
                f.underruns, f.silentShare * 100, f.playedSeconds, f.wallSeconds);
    std::fflush(stdout);
  }
  return 0;
}
