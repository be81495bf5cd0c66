#include "media/Snapshot.h"

#include <cstring>

#include "media/FileIo.h"
#include "media/IoError.h"

namespace lurak {

namespace {

inline constexpr size_t SnapshotMemory = 0x8000;
static_assert(SnapshotSize == sizeof(CpuState) + SnapshotMemory);

}  // namespace

std::vector<uint8_t> SnapshotImage(const Machine& m) {
  std::vector<uint8_t> image(SnapshotSize);
  std::memcpy(image.data(), &m.Cpu, sizeof(CpuState));
  std::memcpy(image.data() + sizeof(CpuState), m.Memory.data(), SnapshotMemory);
  return image;
}

void SaveSnapshot(const Machine& m, const std::string& path) {
  const std::vector<uint8_t> image = SnapshotImage(m);
  // Written beside the target and renamed over it only when complete, so a
  // failed save never leaves a half snapshot in place of a good one.
  ReplaceFile(path, image.data(), image.size());
}

void LoadSnapshot(Machine& m, const std::string& path) {
  std::vector<uint8_t> image(SnapshotSize);
  InFile in(path);
  size_t got = in.ReadAt(0, image.data(), image.size());
  in.Close();
  LoadSnapshot(m, image.data(), got);
}

void LoadSnapshot(Machine& m, const uint8_t* data, size_t size) {
  // A short file would leave the running machine half overwritten: it
  // changes nothing.
  if (size < SnapshotSize) throw IoError(ReadBeyondEnd);
  const int32_t period = m.Cpu.Period;
  std::memcpy(&m.Cpu, data, sizeof(CpuState));
  m.Cpu.Period = period;
  std::memcpy(m.Memory.data(), data + sizeof(CpuState), SnapshotMemory);
}

}  // namespace lurak
