// SPDX-License-Identifier: MIT
#include "ui/QtHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QThread>
#include <algorithm>
#include <cstring>

#include "audio/SdlAudioOut.h"
#include "machine/Machine.h"
#include "ui/EventGate.h"
#include "ui/MainForm.h"
#include "ui/UiHooks.h"

namespace lurak::ui {

namespace {

// Eight 32-bit pixels for every byte of a one-bit row, most significant
// bit leftmost: the conversion is one table copy per byte.
struct PixelTable {
  std::array<std::array<uint32_t, 8>, 256> row{};
  PixelTable() {
    for (int b = 0; b < 256; ++b) {
      for (int bit = 0; bit < 8; ++bit) {
        row[b][bit] = (b & (0x80 >> bit)) ? 0xFFFFFFFFu : 0xFF000000u;
      }
    }
  }
};

const PixelTable& Pixels() {
  static const PixelTable table;
  return table;
}

}  // namespace

QtHost::QtHost(TfrmMain& form) : form_(form), picture_(256, 256, QImage::Format_RGB32) {
  clock_.start();
  picture_.fill(Qt::black);
  heldBack_.setSingleShot(true);
  QObject::connect(&heldBack_, &QTimer::timeout, [this] { Present(Ticks()); });
  audio_ = std::make_unique<lurak::SdlAudioOut>();
  gate_ = std::make_unique<EventGate>();
}

QtHost::~QtHost() = default;

uint32_t QtHost::Ticks() { return static_cast<uint32_t>(clock_.elapsed()); }

void QtHost::Sleep(uint32_t ms) { QThread::msleep(ms); }

void QtHost::ConvertFrame() {
  const auto& frame = form_.machine().FrameBitmap;
  const PixelTable& px = Pixels();
  for (int y = 0; y < 256; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(picture_.scanLine(y));
    const uint8_t* src = frame.data() + 32 * y;
    for (int k = 0; k < 32; ++k) std::memcpy(line + 8 * k, px.row[src[k]].data(), 8 * sizeof(uint32_t));
  }
}

void QtHost::PresentFrame() {
  const uint32_t now = Ticks();
  const bool running = form_.machine().RunState == lurak::ReqNone;
  if (running && presentedOnce_ && now - lastPresent_ < PresentInterval) {
    if (!heldBack_.isActive()) heldBack_.start(static_cast<int>(PresentInterval - (now - lastPresent_)));
    return;
  }
  Present(now);
}

void QtHost::Present(uint32_t now) {
  heldBack_.stop();
  ConvertFrame();
  lastPresent_ = now;
  presentedOnce_ = true;
  form_.update(form_.PictureRect());
}

void QtHost::ProcessMessages() {
  lurak::Machine& m = form_.machine();
  if (m.RunState == lurak::ReqNone) form_.SliceEnded();
  // Fast mode: the next slice is unpaced whatever the settings say (the
  // switch itself sets the pacing at once).
  if (form_.IsFast()) m.PacingOn = 0;
  // Unpaced, most slice ends find nothing waiting; the gate knows that
  // without a pass of the event loop.
  const uint32_t now = Ticks();
  if (gate_->PassDue(now)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    gate_->PassDone(now);
  }
  form_.PasteProgress();
  // Paused, the machine stands here between two slices while the windows
  // go on; Stop ends the pause with the run.
  while (form_.IsPaused() && m.RunState == lurak::ReqNone) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

// Held by the debugger: the windows go on until a command or Stop.
void QtHost::WaitMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  form_.PasteProgress();
}

void QtHost::DebuggerStopped() { form_.DebuggerStopped(); }

void QtHost::ShowError(const std::string& text) {
  // Over the modal dialog the error came from (the tape dialog's), else over
  // the main window.
  QWidget* modal = QApplication::activeModalWidget();
  ActiveErrorReporter()(modal != nullptr ? modal : &form_, QString::fromStdString(text));
}

void QtHost::ShowFileError(const std::string& text, const std::string& path) {
  form_.ShowFileError(text, QFile::decodeName(path.c_str()));
}

lurak::AudioOut& QtHost::Audio() { return *audio_; }

void QtHost::SoundStream(const uint8_t* samples, size_t count) {
  if (!recording_ || count == 0) return;
  const size_t n = std::min(count, MaxRecordedSamples - std::min(recorded_.size(), MaxRecordedSamples));
  recorded_.insert(recorded_.end(), samples, samples + n);
}

void QtHost::SetAudioDevice(std::unique_ptr<lurak::AudioOut> device) { audio_ = std::move(device); }

void QtHost::StartRecording() {
  recorded_.clear();
  recording_ = true;
}

std::vector<uint8_t> QtHost::TakeRecording() {
  recording_ = false;
  std::vector<uint8_t> samples;
  samples.swap(recorded_);
  return samples;
}

void QtHost::SettingsRead() { form_.SettingsRead(); }

void QtHost::SetCaption(const std::string& caption) { form_.setWindowTitle(QString::fromStdString(caption)); }

void QtHost::SizeWindow() { form_.SizeWindow(); }

void QtHost::SetToolbarRunning(bool running) { form_.SetToolbarRunning(running); }

void QtHost::SetStatusText(const std::string& text) { form_.pnlStatus->setText(QString::fromStdString(text)); }

void QtHost::WindowPosition(int& left, int& top) {
  const QPoint p = form_.pos();
  left = p.x();
  top = p.y();
}

void QtHost::ShowMemoryViewer() { form_.ShowMemoryViewer(); }

void QtHost::CaptureWritten(const std::string& path) { form_.CaptureWritten(QFile::decodeName(path.c_str())); }

}  // namespace lurak::ui
