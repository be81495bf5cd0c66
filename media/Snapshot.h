// Snapshots: the 32-byte CpuState image and Memory 0x0000..0x7FFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/Machine.h"

namespace lurak {

inline constexpr size_t SnapshotSize = 32800;

// Writes through a temporary file renamed over path when complete; on
// failure the earlier file is kept. Throws IoError.
void SaveSnapshot(const Machine& m, const std::string& path);
// The file's bytes, for a save without a file.
std::vector<uint8_t> SnapshotImage(const Machine& m);
// A file shorter than SnapshotSize changes nothing ("Read beyond end of
// file"); Period always keeps the running machine's value. Throws IoError.
void LoadSnapshot(Machine& m, const std::string& path);
void LoadSnapshot(Machine& m, const uint8_t* data, size_t size);

}  // namespace lurak
