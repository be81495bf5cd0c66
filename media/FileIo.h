// SPDX-License-Identifier: MIT
// Plain POSIX files for the media readers and writers. Every failing open,
// read, write or close throws IoError with the standard text; no file stays
// open past the object that opened it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/IoError.h"

namespace lurak {

// True when something other than a folder exists at path.
bool FileExists(const std::string& path);

class InFile {
 public:
  explicit InFile(const std::string& path);
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // Reads up to size bytes from offset into buf and returns how many came;
  // fewer only at the end of the file. Bytes that arrived before a failure
  // are in buf when the error is thrown.
  size_t ReadAt(uint64_t offset, uint8_t* buf, size_t size);
  // The same, but fewer than size bytes is "Read beyond end of file".
  void ReadExactAt(uint64_t offset, uint8_t* buf, size_t size);
  void Close();

 private:
  int fd_ = -1;
  std::string path_;
};

class OutFile {
 public:
  enum class Mode { Truncate, CreateNew };
  // Truncate creates or empties the file; CreateNew fails with EEXIST when
  // something is already there.
  OutFile(const std::string& path, Mode mode = Mode::Truncate);
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  void Write(const void* data, size_t size);
  // Makes the written bytes durable before the file is renamed into place.
  void Sync();
  void SetMode(unsigned mode);
  void Close();

 private:
  int fd_ = -1;
  std::string path_;
};

// The file's first bytes, at most limit + 1 of them, so that the caller can
// tell a file longer than limit: an endless or huge file costs no more than
// that. Opens as InFile does, so a pipe or device cannot hang the reader.
// Throws IoError.
std::vector<uint8_t> ReadFileHead(const std::string& path, size_t limit);

// A file that could not be created: the target is not a regular file (the
// text is "Cannot create file <target>"), or its folder takes no new file
// (the standard text). target is the file a link at the path names.
class FileCreateError : public IoError {
 public:
  // The folder's standard error on target.
  FileCreateError(const IoError& e, const std::string& file) : IoError(e.what(), file, e.cause), target(file) {}
  // "Cannot create file <target>", and why.
  explicit FileCreateError(const std::string& file, IoCause why = IoCause::None)
      : IoError(CannotCreateFile(file), {}, why), target(file) {}
  std::string target;
};

enum class WriteMode {
  Replace,
  // Replace, or where the folder takes no new file but the file itself is
  // writable, overwrite the file where it stands.
  ReplaceOrInPlace,
};

// The one writer of every file the program writes. A link at path is
// followed to the file it names, which is replaced by a complete new file:
// readers see the old content or the new, never a mix, and a failure leaves
// the old. An existing file keeps its mode (and owner, where the process
// may set it). The new content is written to an unnamed file where the file
// system allows it and named only when complete, so a crash leaves nothing;
// else to a short hidden name beside the target, which a later write of the
// same file removes once the process that made it is gone. Something other
// than a regular file at the target, or a file the process may not write
// (mode 0444 for a user), is refused with a FileCreateError ("Cannot create
// file <target>").
// Throws IoError.
void ReplaceFile(const std::string& path, const void* data, size_t size, WriteMode mode = WriteMode::Replace);

// Writes a new file at path and never replaces one: false when something
// (a file, a folder, a link) is already there. As with ReplaceFile the name
// appears only with the whole content behind it. Throws IoError.
bool CreateNewFile(const std::string& path, const void* data, size_t size);

// The hidden name a write of target by process pid uses beside it (the
// n-th of that process).
std::string TemporaryFileName(const std::string& target, long pid, unsigned n);

// A file-size limit then fails a write with EFBIG ("Disk full") instead of
// ending the program with SIGXFSZ. Every program calls it at start.
void IgnoreFileSizeSignal();

// True when a and b name one existing file: the same device and inode,
// after following links (so also for hard links and a folder named two
// ways). An output that is the same file as an input would destroy it.
bool SameFile(const std::string& a, const std::string& b);

// The folder part of a path, "." when it has none.
std::string FolderOf(const std::string& path);

}  // namespace lurak
