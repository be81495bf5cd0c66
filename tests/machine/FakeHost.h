// SPDX-License-Identifier: MIT
// The quiet host with a memory: a clock that moves only when told to (or
// when the machine sleeps), a sound output whose queue drains with that
// clock, and a log of every call the machine makes, in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/QuietHost.h"

namespace lurak::test {

class FakeHost;

class FakeAudio : public AudioOut {
 public:
  explicit FakeAudio(FakeHost& h) : host_(h) {}
  void Open() override;
  void Write(const uint8_t* samples, size_t count) override;
  size_t Queued() const override;
  bool Plays() const override { return plays; }
  void Close() override;

  std::vector<std::vector<uint8_t>> blocks;
  // Samples the device holds at the moment of a write are played at
  // 22050 per second of the fake clock.
  bool draining = true;
  // A device that plays (and queues), or one that keeps the blocks only.
  bool plays = true;

 private:
  FakeHost& host_;
  mutable size_t queued_ = 0;
  mutable uint32_t queuedAt_ = 0;
};

class FakeHost : public QuietHost {
 public:
  FakeHost() : audio(*this) {}

  uint32_t Ticks() override {
    Log("ticks");
    return now;
  }
  void Sleep(uint32_t ms) override {
    Log("sleep " + std::to_string(ms));
    sleeps.push_back(ms);
    now += ms;
  }
  void PresentFrame() override {
    Log("present");
    now += renderCost;
  }
  void ProcessMessages() override {
    Log("messages");
    ++deliveries;
    if (onMessages) onMessages();
  }
  void ShowError(const std::string& text) override {
    Log("error " + text);
    errors.push_back(text);
  }
  AudioOut& Audio() override { return audio; }
  void SoundStream(const uint8_t* samples, size_t count) override {
    stream.insert(stream.end(), samples, samples + count);
  }
  void SetCaption(const std::string& c) override {
    Log("caption");
    caption = c;
  }
  void SettingsRead() override { Log("settings read"); }
  void SizeWindow() override { Log("size"); }
  void SetToolbarRunning(bool running) override {
    Log(running ? "toolbar running" : "toolbar stopped");
    toolbarRunning = running;
  }
  void SetStatusText(const std::string& text) override {
    Log("status '" + text + "'");
    statusText = text;
  }
  void ShowMemoryViewer() override {
    Log("viewer");
    ++viewerShown;
  }
  void CaptureWritten(const std::string& path) override {
    Log("capture " + path);
    captures.push_back(path);
  }

  void Log(const std::string& what) {
    if (logging) log.push_back(what);
  }

  uint32_t now = 1000;
  uint32_t renderCost = 0;  // ms the clock moves while a picture is presented
  bool logging = true;
  std::vector<std::string> log;
  std::vector<uint32_t> sleeps;
  std::vector<std::string> errors;
  std::vector<std::string> captures;  // CaptureWritten's paths
  std::function<void()> onMessages;
  int deliveries = 0;
  int viewerShown = 0;
  bool toolbarRunning = false;
  std::string caption;
  std::string statusText;
  FakeAudio audio;
  std::vector<uint8_t> stream;  // every sample of the machine's stream
};

inline void FakeAudio::Open() { host_.Log("open"); }
inline void FakeAudio::Write(const uint8_t* samples, size_t count) {
  host_.Log("write " + std::to_string(count));
  blocks.emplace_back(samples, samples + count);
  (void)Queued();
  queued_ += count;
}
inline size_t FakeAudio::Queued() const {
  if (draining) {
    const size_t played = static_cast<size_t>(host_.now - queuedAt_) * 22050 / 1000;
    queued_ -= std::min(queued_, played);
  }
  queuedAt_ = host_.now;
  return queued_;
}
inline void FakeAudio::Close() {
  host_.Log("close");
  queued_ = 0;
}

}  // namespace lurak::test
