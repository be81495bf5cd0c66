// SPDX-License-Identifier: MIT
// lurak-tap's reader with any bytes as a tape file: the directory, and a
// recording decoded at every listed entry and at offsets from the input.
// It refuses only with its own error; what it accepts has a data length
// and checksums that hold, and encodes back to the very bytes it came from.
// Recordings made from the input survive a tape round trip.
#include <algorithm>
#include <exception>
#include <string>

#include "FuzzSupport.h"
#include "media/Tape.h"
#include "media/TapeRecording.h"

using namespace lurak;
using namespace lurak::fuzz;
using namespace lurak::tap;

namespace {

bool Encodable(const Recording& r) {
  try {
    StoredName(r.name);
  } catch (const TapeError&) {
    return false;
  }
  return !r.data.empty() && r.load >= RamLow && r.load + r.data.size() <= RamEnd;
}

void CheckDecode(const std::vector<uint8_t>& tape, size_t offset) {
  Recording r;
  try {
    r = DecodeRecording(tape, offset);
  } catch (const TapeError& e) {
    FUZZ_CHECK(std::string(e.what()).rfind("damaged tape: ", 0) == 0, std::string("refusal: ") + e.what());
    return;
  }
  FUZZ_CHECK(offset >= TapeDirectorySize && offset < tape.size(), "a recording outside the file");
  FUZZ_CHECK(r.name.size() <= NameSize, "name of " + std::to_string(r.name.size()) + " bytes");
  if (!Encodable(r)) return;
  // The encoder writes the longest leader the decoder accepts; from the
  // sync byte on the bytes are the same.
  const std::vector<uint8_t> again = EncodeRecording(r);
  auto sync = std::find(tape.begin() + static_cast<std::ptrdiff_t>(offset), tape.end(), SyncByte);
  const size_t from = static_cast<size_t>(sync - tape.begin());
  FUZZ_CHECK(
      tape.size() - from >= again.size() - LeaderBytes && std::equal(again.begin() + LeaderBytes, again.end(), sync),
      "a decoded recording does not encode back to its bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> tape(data, data + size);
  try {
    // A short file fills the directory's front, as in the tape dialog.
    const std::array<uint8_t, TapeDirectorySize> dir = Directory(tape);
    const size_t front = std::min(size, static_cast<size_t>(TapeDirectorySize));
    FUZZ_CHECK(std::equal(dir.begin(), dir.begin() + front, tape.begin()) &&
                   std::all_of(dir.begin() + front, dir.end(), [](uint8_t b) { return b == 0; }),
               "the directory is not the file's front");
    if (size >= TapeDirectorySize) {
      for (const TapeListLine& line : BuildTapeList(dir))
        CheckDecode(tape, static_cast<size_t>(TapeEntryOffset(dir, line.entry)));
    }
    // Offsets taken from the input's own first bytes, near its data.
    FuzzInput in(data, size);
    for (int k = 0; k < 4; ++k) CheckDecode(tape, TapeDirectorySize + in.U16() % (size + 2));

    // Recordings made from the input: a tape of them lists and decodes
    // back to the same recordings.
    FuzzInput rec(data, size);
    std::vector<Recording> recordings(1 + rec.Byte() % 3);
    for (Recording& r : recordings) {
      r.name = std::string(rec.Text(1 + rec.Byte() % 10));
      r.load = static_cast<uint16_t>(RamLow + rec.U16() % 0x2000);
      r.start = rec.U16();
      std::string_view bytes = rec.Text(1 + rec.U16() % 600);
      r.data.assign(bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> built;
    try {
      built = BuildTape(recordings);
    } catch (const TapeError&) {
      for (const Recording& r : recordings)
        if (!Encodable(r)) return 0;
      FUZZ_CHECK(false, "a tape of good recordings refused");
    }
    const auto lines = BuildTapeList(Directory(built));
    FUZZ_CHECK(lines.size() == recordings.size(), "a built tape lists " + std::to_string(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
      Recording r = DecodeRecording(built, static_cast<size_t>(TapeEntryOffset(Directory(built), lines[i].entry)));
      std::string name = recordings[i].name;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      FUZZ_CHECK(r.name == name && r.load == recordings[i].load && r.start == recordings[i].start &&
                     r.data == recordings[i].data,
                 "a recording changed on its way through a tape");
    }
  } catch (const TapeError& e) {
    FUZZ_CHECK(false, std::string("an unexpected refusal: ") + e.what());
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, std::string("an exception other than the tool's own: ") + e.what());
  }
  return 0;
}
