// Plain POSIX files for the media readers and writers. Every failing open,
// read, write or close throws IoError with the standard text; no file stays
// open past the object that opened it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Writes data to a new file beside path and renames it over path when it is
// complete: a failure leaves whatever was at path before, and no temporary
// file. permissions of -1 take the default for a new file.
void ReplaceFile(const std::string& path, const void* data, size_t size, int permissions = -1);

}  // namespace lurak
