// SPDX-License-Identifier: MIT
// The machine's host inside the desktop program: the clock, the sleep, the
// event delivery of the slice hook, the error box, the sound device, and
// the main window's own steps of the run control.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "machine/Host.h"

namespace lurak::ui {

class TfrmMain;
class EventGate;

class QtHost : public lurak::Host {
 public:
  // form must outlive the host; nothing of it is used before FormCreate.
  explicit QtHost(TfrmMain& form);
  ~QtHost() override;

  uint32_t Ticks() override;
  void Sleep(uint32_t ms) override;

  // Converts FrameBitmap into Picture() and asks for a repaint: always
  // while the machine is stopped (Stop's black screen), otherwise at most
  // once per PresentInterval milliseconds, so that a machine running as
  // fast as it can does not spend its time painting. A picture held back
  // is presented when the interval is over, also when no slice follows
  // (a modal window pausing the machine), so that the window never stays
  // behind the last rendered picture.
  void PresentFrame() override;
  void ProcessMessages() override;
  void WaitMessages() override;
  void DebuggerStopped() override;
  void ShowError(const std::string& text) override;
  // The error's text, and below it the file and, for a ROM image, a hint.
  void ShowFileError(const std::string& text, const std::string& path) override;
  lurak::AudioOut& Audio() override;
  // The machine's sound stream: kept while recording.
  void SoundStream(const uint8_t* samples, size_t count) override;

  void SettingsRead() override;
  void SetCaption(const std::string& caption) override;
  void SizeWindow() override;
  void SetToolbarRunning(bool running) override;
  void SetStatusText(const std::string& text) override;
  void WindowPosition(int& left, int& top) override;
  void ShowMemoryViewer() override;
  void CaptureWritten(const std::string& path) override;

  // What tells a slice end whether the event loop has anything to deliver.
  const EventGate& Gate() const { return *gate_; }

  // The last presented picture, 256 x 256, black before the first one.
  const QImage& Picture() const { return picture_; }

  // Sound recording: from Start on, every sample of the machine's sound
  // stream is kept (at any pace, fast mode included), up to
  // MaxRecordedSamples; Take hands them over and stops.
  void StartRecording();
  std::vector<uint8_t> TakeRecording();
  size_t RecordedSamples() const { return recorded_.size(); }
  // Another sound device in place of SDL's (tests see what it is given).
  void SetAudioDevice(std::unique_ptr<lurak::AudioOut> device);
  // Four hours of sound.
  static constexpr size_t MaxRecordedSamples = size_t{22050} * 3600 * 4;

  static constexpr uint32_t PresentInterval = 10;

 private:
  void ConvertFrame();
  void Present(uint32_t now);

  TfrmMain& form_;
  QElapsedTimer clock_;
  QImage picture_;
  uint32_t lastPresent_ = 0;
  bool presentedOnce_ = false;
  QTimer heldBack_;
  std::unique_ptr<EventGate> gate_;
  std::unique_ptr<lurak::AudioOut> audio_;
  bool recording_ = false;
  std::vector<uint8_t> recorded_;
};

}  // namespace lurak::ui
