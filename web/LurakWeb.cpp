// SPDX-License-Identifier: MIT
// The web page's way into the machine library: a host for the browser and
// the few calls the page's script makes, one for each thing a user does.
// Like the desktop windows, it holds no machine state of its own: it hands
// the page's events to the library between two slices (the browser owns the
// loop, machine/SliceStep.h), and the page paces.
//
// Files live in the module's memory file system: the settings file and the
// user's own ROM images in /lurak/ (the page keeps copies in the browser's
// storage), the free ROM in /lurak/rom/ (built in), tapes and snapshots in
// /datoteke/ while they are used.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/Host.h"
#include "machine/KeyPositions.h"
#include "machine/Keyboard.h"
#include "machine/Machine.h"
#include "machine/MachineFiles.h"
#include "machine/RunControl.h"
#include "machine/SliceStep.h"
#include "machine/TapePlayer.h"
#include "machine/Video.h"
#include "media/FileIo.h"
#include "media/IoError.h"
#include "media/Places.h"
#include "media/Tape.h"

namespace {

using namespace lurak;

// The machine's sound stream, kept until the page takes it for Web Audio.
// Nothing is queued here: the page's player holds the queue.
class PageAudio : public AudioOut {
 public:
  void Write(const uint8_t* samples, size_t count) override {
    // A page that stopped taking sound (a hidden tab) does not let it grow.
    if (pending.size() + count > MaxPending) pending.clear();
    pending.insert(pending.end(), samples, samples + count);
  }
  void Close() override { pending.clear(); }

  static constexpr size_t MaxPending = 22050;
  std::vector<uint8_t> pending;
};

class PageHost : public Host {
 public:
  uint32_t Ticks() override { return static_cast<uint32_t>(emscripten_get_now()); }
  // The page's loop is never held up: a sleep the machine asks for (Reset's
  // second) is a time in which the page runs no slice.
  void Sleep(uint32_t ms) override { holdUntil = emscripten_get_now() + ms; }
  void PresentFrame() override { frameReady = true; }
  void ShowError(const std::string& text) override { errors += text + "\n"; }
  void ShowFileError(const std::string& text, const std::string& path) override {
    ShowError(path.empty() || text.find(path) != std::string::npos ? text : path + ": " + text);
  }
  AudioOut& Audio() override { return audio; }
  void SetCaption(const std::string& text) override { caption = text; }

  PageAudio audio;
  double holdUntil = 0;
  bool frameReady = false;
  std::string errors;
  std::string caption;
};

PageHost host;
Machine* machine = nullptr;

// The picture as the canvas takes it: 256 x 256 RGBA, white on black.
std::array<uint32_t, 256 * 256> rgba;
// The bytes of the last file handed over (a snapshot saved, the settings).
std::vector<uint8_t> outBytes;
// The tape dialog's list, one line per recording: "entry\tline text".
std::string tapeLines;
std::string text;

constexpr const char* ProgramFolder = "/lurak/";
constexpr const char* FreeRomFolder = "/lurak/rom/";
constexpr const char* FilesFolder = "/datoteke/";

// A name given by the user, as one file name in a folder of ours.
std::string FileName(const char* name) {
  std::string n = name;
  const size_t slash = n.find_last_of('/');
  if (slash != std::string::npos) n.erase(0, slash + 1);
  if (n.empty() || n == "." || n == "..") n = "datoteka";
  return n;
}

// The tape's recordings that begin inside the file: a tape with none of
// them holds nothing to load.
std::vector<TapeListLine> PlayableRecordings(const std::vector<uint8_t>& bytes) {
  TapeDirectoryBytes dir{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), dir.size()), dir.begin());
  std::vector<TapeListLine> playable;
  for (const TapeListLine& line : BuildTapeList(dir)) {
    const int32_t at = TapeEntryOffset(dir, line.entry);
    if (at >= TapeDirectorySize && static_cast<size_t>(at) < bytes.size()) playable.push_back(line);
  }
  return playable;
}

}  // namespace

extern "C" {

// The main window's creation: the settings file (created with the free ROM
// active on the first visit), then the ROM set. Errors are queued for the
// page (lurak_errors).
EMSCRIPTEN_KEEPALIVE void lurak_start() {
  ::mkdir(ProgramFolder, 0700);
  ::mkdir(FilesFolder, 0700);
  static Machine m(Places{ProgramFolder, FreeRomFolder, FilesFolder}, host);
  machine = &m;
  FormCreate(m);
}

// A file the page kept in the browser's storage, put back before the start:
// the settings file (kind 0) or one of the user's ROM images (kind 1), by
// its own name, in the program's folder, where the ROM sets look first.
EMSCRIPTEN_KEEPALIVE int lurak_put_file(int kind, const char* name, const uint8_t* data, int size) {
  ::mkdir(ProgramFolder, 0700);
  const std::string path = kind == 0 ? SettingsPath(ProgramFolder) : ProgramFolder + FileName(name);
  try {
    ReplaceFile(path, data, static_cast<size_t>(size > 0 ? size : 0));
  } catch (const IoError& e) {
    host.ShowFileError(e.what(), path);
    return 0;
  }
  return 1;
}

// The toolbar: Run (a no-op while running), Stop and Reset (only while
// running, as their buttons).
EMSCRIPTEN_KEEPALIVE void lurak_run() {
  if (machine->RunState == ReqStop) BeginRun(*machine);
}
EMSCRIPTEN_KEEPALIVE void lurak_stop() {
  if (machine->RunState == ReqNone) Stop(*machine);
}
EMSCRIPTEN_KEEPALIVE void lurak_reset() {
  if (machine->RunState == ReqNone) Reset(*machine);
}
EMSCRIPTEN_KEEPALIVE int lurak_running() { return machine->RunState == ReqNone ? 1 : 0; }

// One slice, unpaced in fast mode: 0 paced, 1 unpaced, 2 stopped.
EMSCRIPTEN_KEEPALIVE int lurak_slice(int fast) {
  if (fast) machine->PacingOn = 0;
  switch (RunSlice(*machine)) {
    case SliceEnd::Paced: return 0;
    case SliceEnd::Unpaced: return 1;
    case SliceEnd::Stopped: break;
  }
  return 2;
}

// Milliseconds for which the machine asked not to run (Reset's second).
EMSCRIPTEN_KEEPALIVE double lurak_hold_until() { return host.holdUntil; }

// The picture, when a new one came since the last call; else null.
EMSCRIPTEN_KEEPALIVE const uint32_t* lurak_picture(int always) {
  if (!host.frameReady && !always) return nullptr;
  host.frameReady = false;
  // Every byte of the bitmap is eight pixels, the most significant leftmost.
  static const std::array<std::array<uint32_t, 8>, 256> expand = [] {
    std::array<std::array<uint32_t, 8>, 256> t{};
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i) t[b][i] = (b & (0x80 >> i)) ? 0xFFFFFFFFu : 0xFF000000u;
    return t;
  }();
  for (size_t i = 0; i < machine->FrameBitmap.size(); ++i) {
    const auto& px = expand[machine->FrameBitmap[i]];
    std::copy(px.begin(), px.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i * 8));
  }
  return rgba.data();
}

// A key of the browser (KeyboardEvent.code and .key) goes down or up.
EMSCRIPTEN_KEEPALIVE int lurak_key(const char* code, const char* key, int down) {
  const int vk = WebVirtualKey(code, key);
  if (vk == 0) return 0;
  if (down)
    FormKeyDown(*machine, vk);
  else
    FormKeyUp(*machine, vk);
  return vk;
}
// The page lost the focus: the key-ups go elsewhere.
EMSCRIPTEN_KEEPALIVE void lurak_release_keys() { ReleaseAllKeys(*machine); }

// Pasted text into the typing queue; returns how many characters no key
// types (they are skipped).
EMSCRIPTEN_KEEPALIVE int lurak_paste(const char* utf8) { return static_cast<int>(machine->Typing.Add(utf8).size()); }
EMSCRIPTEN_KEEPALIVE int lurak_typing_left() { return static_cast<int>(machine->Typing.Remaining()); }
EMSCRIPTEN_KEEPALIVE void lurak_typing_cancel() { machine->Typing.Cancel(*machine); }

// Room for a file's bytes that the page hands over.
EMSCRIPTEN_KEEPALIVE uint8_t* lurak_in_buffer(int size) {
  static std::vector<uint8_t> in;
  in.assign(static_cast<size_t>(size > 0 ? size : 0), 0);
  return in.data();
}

// A tape opened or dropped: refused with a message, changing nothing, when
// it holds no recording that begins inside the file; otherwise it is the
// tape dialog's current tape (datoteka), its list in lurak_tape_lines.
// Returns the number of recordings, or -1.
EMSCRIPTEN_KEEPALIVE int lurak_open_tape(const char* name, const uint8_t* data, int size) {
  const std::vector<uint8_t> bytes(data, data + (size > 0 ? size : 0));
  const std::string file = FileName(name);
  if (PlayableRecordings(bytes).empty()) {
    host.ShowError(file + ": " +
                   (bytes.size() < TapeDirectorySize ? "datoteka je kraća od popisa zapisa na kazeti"
                                                     : "na kazeti nema nijednog zapisa koji se može učitati"));
    return -1;
  }
  const std::string path = FilesFolder + file;
  try {
    ReplaceFile(path, bytes.data(), bytes.size());
    machine->Config.datoteka = path;
    tapeLines.clear();
    const std::vector<TapeListLine> lines = UcitajKazetu(*machine);
    for (const TapeListLine& l : lines) tapeLines += std::to_string(l.entry) + "\t" + l.text + "\n";
    return static_cast<int>(lines.size());
  } catch (const IoError& e) {
    host.ShowFileError(e.what(), path);
    return -1;
  }
}
EMSCRIPTEN_KEEPALIVE const char* lurak_tape_lines() { return tapeLines.c_str(); }
// The tape dialog's OK: the tape plays from the chosen recording.
EMSCRIPTEN_KEEPALIVE void lurak_choose_recording(int entry) {
  machine->TapePos = TapeEntryOffset(machine->TapeDirectory, entry);
}
// The tape dialog's Zatvori: no tape.
EMSCRIPTEN_KEEPALIVE void lurak_close_tape() {
  machine->Config.datoteka.clear();
  tapeLines.clear();
  machine->TapePos = 0;
}
EMSCRIPTEN_KEEPALIVE int lurak_tape_position() { return machine->TapePos; }

// A snapshot into the running machine (a stopped one is started first, as
// on the desktop); between two slices, so the budget starts afresh as after
// the slice hook. A short file changes nothing and shows its error.
EMSCRIPTEN_KEEPALIVE int lurak_load_snapshot(const char* name, const uint8_t* data, int size) {
  if (machine->RunState == ReqStop) BeginRun(*machine);
  try {
    LoadSnapshot(*machine, data, static_cast<size_t>(size > 0 ? size : 0));
  } catch (const IoError& e) {
    host.ShowFileError(e.what(), FileName(name));
    return 0;
  }
  machine->Cpu.Budget = machine->Cpu.Period;
  return 1;
}
// The snapshot of the machine as it stands, for a download.
EMSCRIPTEN_KEEPALIVE int lurak_save_snapshot() {
  outBytes = SnapshotImage(*machine);
  return static_cast<int>(outBytes.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* lurak_out_bytes() { return outBytes.data(); }

// The settings dialog's fields, by the settings file's keys.
EMSCRIPTEN_KEEPALIVE int lurak_setting(const char* key) {
  const Settings& s = machine->Config;
  const std::string k = key;
  if (k == "aktivni") return s.aktivni;
  if (k == "x2") return s.x2;
  if (k == "uspori") return s.uspori;
  if (k == "zvuk") return s.zvuk;
  if (k == "turbo") return s.turbo;
  return 0;
}
// "opis1".."opis5", "bas1".., "crt1"..: the ROM sets' texts.
EMSCRIPTEN_KEEPALIVE const char* lurak_rom_set_text(const char* kind, int n) {
  const Settings& s = machine->Config;
  const std::string k = kind;
  if (n < 1 || n > 5) return "";
  text = k == "opis" ? s.opis[n] : k == "bas" ? s.bas[n] : k == "crt" ? s.crt[n] : "";
  return text.c_str();
}
// The dialog's Prihvati: the new values, pacing at once; a new ROM set is
// loaded when the machine is stopped (now, or at the next Stop's Run).
// Then the settings file is written; the page keeps it.
EMSCRIPTEN_KEEPALIVE void lurak_apply_settings(int aktivni, int x2, int uspori, int zvuk, int turbo) {
  Machine& m = *machine;
  if (aktivni >= 1 && aktivni <= 5) m.Config.aktivni = aktivni;
  m.Config.x2 = x2 ? 1 : 0;
  m.Config.uspori = uspori ? 1 : 0;
  m.PacingOn = m.Config.uspori;
  m.Config.zvuk = zvuk ? 1 : 0;
  m.Config.turbo = turbo ? 1 : 0;
  Close(m);
}
// Loads the active ROM set again if it is not the one in memory (the
// desktop does so when its setup dialog closes on a stopped machine).
EMSCRIPTEN_KEEPALIVE void lurak_load_rom_set() {
  Machine& m = *machine;
  if (m.RunState != ReqStop || m.Config.aktivni == m.LoadedRomSet) return;
  m.LoadedRomSet = 0;
  try {
    LoadRomSet(m);
    m.LoadedRomSet = m.Config.aktivni;
  } catch (const IoError& e) {
    host.ShowFileError(e.what(), e.path);
  }
}
// The settings file as written, for the browser's storage.
EMSCRIPTEN_KEEPALIVE const char* lurak_settings_text() {
  try {
    const std::vector<uint8_t> bytes = ReadFileHead(SettingsPath(ProgramFolder), 65536);
    text.assign(bytes.begin(), bytes.end());
  } catch (const IoError&) {
    text.clear();
  }
  return text.c_str();
}

// The errors the error box would have shown since the last call, one a
// line.
EMSCRIPTEN_KEEPALIVE const char* lurak_errors() {
  text = host.errors;
  host.errors.clear();
  return text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* lurak_caption() { return host.caption.c_str(); }

// The sound handed over since the last call: its length, the samples at
// lurak_sound_samples.
EMSCRIPTEN_KEEPALIVE int lurak_sound_take() {
  outBytes.swap(host.audio.pending);
  host.audio.pending.clear();
  return static_cast<int>(outBytes.size());
}

// Cycles a slice stands for (the machine's clock is 992,250 a second).
EMSCRIPTEN_KEEPALIVE int lurak_period() { return machine->Cpu.Period; }

}  // extern "C"
