#include "media/FileIo.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "media/IoError.h"

namespace lurak {

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

InFile::InFile(const std::string& path) : path_(path) {
  // O_NONBLOCK keeps a pipe or device named by a hand-edited path from
  // hanging the program; it does nothing to ordinary files.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw IoErrorForPath(errno, path);
}

InFile::~InFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t InFile::ReadAt(uint64_t offset, uint8_t* buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd_, buf + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoErrorFromErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void InFile::ReadExactAt(uint64_t offset, uint8_t* buf, size_t size) {
  if (ReadAt(offset, buf, size) < size) throw IoError(ReadBeyondEnd);
}

void InFile::Close() {
  int fd = fd_;
  fd_ = -1;
  // After EINTR the descriptor is gone on Linux: nothing to retry.
  if (::close(fd) != 0 && errno != EINTR) throw IoErrorFromErrno(errno);
}

OutFile::OutFile(const std::string& path, Mode mode) : path_(path) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::CreateNew ? O_EXCL : O_TRUNC);
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0) throw IoErrorForPath(errno, path);
}

OutFile::~OutFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutFile::Write(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoErrorFromErrno(errno);
    }
    if (n == 0) throw IoErrorFromErrno(ENOSPC);
    p += n;
    size -= static_cast<size_t>(n);
  }
}

void OutFile::Sync() {
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) throw IoErrorFromErrno(errno);
}

void OutFile::SetMode(unsigned mode) {
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) throw IoErrorFromErrno(errno);
}

void OutFile::Close() {
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw IoErrorFromErrno(errno);
}

void ReplaceFile(const std::string& path, const void* data, size_t size, int permissions) {
  // The temporary name is unique within this process and, through the
  // process id, among processes; a leftover of a crashed run is skipped.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  std::optional<OutFile> out;
  for (int attempt = 0;; ++attempt) {
    temp = path + ".~" + std::to_string(::getpid()) + "." + std::to_string(counter++);
    struct stat st;
    if (attempt < 100 && ::lstat(temp.c_str(), &st) == 0) continue;
    out.emplace(temp, OutFile::Mode::CreateNew);
    break;
  }
  try {
    if (permissions >= 0) out->SetMode(static_cast<unsigned>(permissions));
    out->Write(data, size);
    out->Sync();
    out->Close();
    if (::rename(temp.c_str(), path.c_str()) != 0) throw IoErrorForPath(errno, path);
  } catch (...) {
    out.reset();
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace lurak
