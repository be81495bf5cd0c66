// SPDX-License-Identifier: MIT
#include "media/Snapshot.h"

#include <cstring>

#include "media/FileIo.h"
#include "media/IoError.h"

namespace lurak {

namespace {

inline constexpr size_t SnapshotMemory = 0x8000;
static_assert(SnapshotSize == sizeof(CpuState) + SnapshotMemory);

}  // namespace

std::vector<uint8_t> SnapshotImage(const CpuState& cpu, std::span<const uint8_t, 0x10000> memory) {
  std::vector<uint8_t> image(SnapshotSize);
  std::memcpy(image.data(), &cpu, sizeof(CpuState));
  std::memcpy(image.data() + sizeof(CpuState), memory.data(), SnapshotMemory);
  return image;
}

void SaveSnapshot(const CpuState& cpu, std::span<const uint8_t, 0x10000> memory, const std::string& path) {
  const std::vector<uint8_t> image = SnapshotImage(cpu, memory);
  // Written beside the target and renamed over it only when complete, so a
  // failed save never leaves a half snapshot in place of a good one.
  ReplaceFile(path, image.data(), image.size());
}

void LoadSnapshot(CpuState& cpu, std::span<uint8_t, 0x10000> memory, const std::string& path) {
  std::vector<uint8_t> image(SnapshotSize);
  InFile in(path);
  size_t got = in.ReadAt(0, image.data(), image.size());
  in.Close();
  LoadSnapshot(cpu, memory, image.data(), got);
}

void LoadSnapshot(CpuState& cpu, std::span<uint8_t, 0x10000> memory, const uint8_t* data, size_t size) {
  // A short file would leave the running machine half overwritten: it
  // changes nothing.
  if (size < SnapshotSize) throw IoError(ReadBeyondEnd);
  const int32_t period = cpu.Period;
  std::memcpy(&cpu, data, sizeof(CpuState));
  cpu.Period = period;
  std::memcpy(memory.data(), data + sizeof(CpuState), SnapshotMemory);
}

}  // namespace lurak
