// SPDX-License-Identifier: MIT
// What the machine needs from whatever hosts it: the desktop windows, the
// headless runner or a test. Everything that touches a window system, a
// clock or a sound device goes through here, so the same run control serves
// all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lurak {

// A sound device that plays blocks of unsigned 8-bit mono samples at 22050
// per second, back to back in the order given. Every call fails quietly:
// without a device the machine simply runs silent.
class AudioOut {
 public:
  virtual ~AudioOut() = default;
  virtual void Open() {}
  virtual void Write(const uint8_t* samples, size_t count) {
    (void)samples;
    (void)count;
  }
  // Bytes handed over and not yet played; 0 when there is no device.
  virtual size_t Queued() const { return 0; }
  // True while a device plays what it is given in real time, so that
  // Queued() tells how much it holds; a device that only keeps the blocks
  // (a recorder), or none, takes each block as it comes.
  virtual bool Plays() const { return false; }
  virtual void Close() {}
};

class Host {
 public:
  virtual ~Host() = default;

  // One monotonic millisecond clock for every tick count of the machine.
  virtual uint32_t Ticks() = 0;
  virtual void Sleep(uint32_t ms) = 0;

  // FrameBitmap holds a new picture (every slice end, and at Stop).
  virtual void PresentFrame() {}
  // Deliver every pending window event; returns when the queue is empty.
  virtual void ProcessMessages() {}
  // While the debugger holds the machine: deliver events, waiting for one
  // (a host without events only sleeps a little).
  virtual void WaitMessages() {
    ProcessMessages();
    Sleep(10);
  }
  // The debugger has stopped the machine between two instructions
  // (Machine::Debug.lastStop says why); it stays paused until a command.
  virtual void DebuggerStopped() {}
  // The standard error box: the error's text and an OK button.
  virtual void ShowError(const std::string& text) { (void)text; }
  // The same for a file's error: path is the file where the text does not
  // name it (else empty). The windows show the text alone.
  virtual void ShowFileError(const std::string& text, const std::string& path) {
    (void)path;
    ShowError(text);
  }

  virtual AudioOut& Audio() { return silent_; }
  // Every sample of the machine's sound stream, in order, whatever the pace
  // (handed over at slice ends): what a recording holds.
  virtual void SoundStream(const uint8_t* samples, size_t count) {
    (void)samples;
    (void)count;
  }

  // The start-up has read the settings file into the machine and loaded
  // nothing from it yet: a host may adjust the settings for its run here
  // (the headless runner sets its ROM set and pacing).
  virtual void SettingsRead() {}

  // Window steps of the run control; no-ops without a window.
  virtual void SetCaption(const std::string& caption) { (void)caption; }
  virtual void SizeWindow() {}
  virtual void SetToolbarRunning(bool running) { (void)running; }
  virtual void SetStatusText(const std::string& text) { (void)text; }
  // The window's current left and top edge, written to the settings at close.
  virtual void WindowPosition(int& left, int& top) {
    (void)left;
    (void)top;
  }
  // F12: show the memory viewer (or bring it to the front).
  // F10 has written the screen capture to path (the status strip says
  // where: in installed mode it is a hidden folder).
  virtual void CaptureWritten(const std::string& path) { (void)path; }
  virtual void ShowMemoryViewer() {}

 private:
  AudioOut silent_;
};

}  // namespace lurak
