// SPDX-License-Identifier: MIT
// Snapshots: the 32-byte CpuState image and memory 0x0000..0x7FFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cpu/CpuState.h"

namespace lurak {

inline constexpr size_t SnapshotSize = 32800;

// Writes through a temporary file renamed over path when complete; on
// failure the earlier file is kept. Throws IoError.
void SaveSnapshot(const CpuState& cpu, std::span<const uint8_t, 0x10000> memory, const std::string& path);
// The file's bytes, for a save without a file.
std::vector<uint8_t> SnapshotImage(const CpuState& cpu, std::span<const uint8_t, 0x10000> memory);
// A file shorter than SnapshotSize changes nothing ("Read beyond end of
// file"); Period always keeps cpu's value. Throws IoError.
void LoadSnapshot(CpuState& cpu, std::span<uint8_t, 0x10000> memory, const std::string& path);
void LoadSnapshot(CpuState& cpu, std::span<uint8_t, 0x10000> memory, const uint8_t* data, size_t size);

}  // namespace lurak
