// SPDX-License-Identifier: MIT
#include "media/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "media/IoError.h"

namespace lurak {

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

// Every byte to fd; a write that places none is a full disk.
void WriteFully(int fd, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoErrorFromErrno(errno);
    }
    if (n == 0) throw IoErrorFromErrno(ENOSPC);
    p += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

InFile::InFile(const std::string& path) : path_(path) {
  // O_NONBLOCK keeps a pipe or device named by a hand-edited path from
  // hanging the program; it does nothing to ordinary files.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw IoErrorForPath(errno, path);
  // Only a regular file is read: a device would read as endless zeros or
  // noise (a snapshot of zeros, a tape of noise), a pipe not at all.
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    throw IoError(IoErrorText(err), path, CauseOfErrno(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw IoError(IoErrorText(EACCES), path, S_ISDIR(st.st_mode) ? IoCause::Folder : IoCause::NotRegular);
  }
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
      throw IoError(IoErrorText(errno), path_, CauseOfErrno(errno));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void InFile::ReadExactAt(uint64_t offset, uint8_t* buf, size_t size) {
  if (ReadAt(offset, buf, size) < size) throw IoError(ReadBeyondEnd, path_);
}

void InFile::Close() {
  int fd = fd_;
  fd_ = -1;
  // After EINTR the descriptor is gone on Linux: nothing to retry.
  if (::close(fd) != 0 && errno != EINTR) throw IoError(IoErrorText(errno), path_, CauseOfErrno(errno));
}

OutFile::OutFile(const std::string& path, Mode mode) : path_(path) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::CreateNew ? O_EXCL : O_TRUNC);
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0) throw IoErrorForPath(errno, path);
}

OutFile::~OutFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutFile::Write(const void* data, size_t size) { WriteFully(fd_, data, size); }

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

std::vector<uint8_t> ReadFileHead(const std::string& path, size_t limit) {
  InFile in(path);
  // The buffer grows as the bytes come (16 KB, then doubling), so that a
  // short file costs what it holds, not the limit.
  const size_t most = limit == SIZE_MAX ? limit : limit + 1;
  std::vector<uint8_t> bytes;
  size_t chunk = 16 * 1024;
  while (bytes.size() < most) {
    const size_t at = bytes.size();
    const size_t want = std::min(chunk, most - at);
    bytes.resize(at + want);
    const size_t got = in.ReadAt(at, bytes.data() + at, want);
    bytes.resize(at + got);
    if (got < want) break;
    if (chunk < most / 2) chunk *= 2;
  }
  in.Close();
  return bytes;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of the file a chain of links at path ends in, as open() would
// follow it; a link to a missing file gives the path it would be made at.
std::string FollowLinks(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n;
    while ((n = ::readlink(p.c_str(), link.data(), link.size())) == static_cast<ssize_t>(link.size()))
      link.resize(link.size() * 2);
    if (n < 0) throw FileCreateError(IoErrorForPath(errno, p), p);
    link.resize(static_cast<size_t>(n));
    p = link.starts_with('/') ? link : FolderOf(p) + "/" + link;
  }
  throw FileCreateError(IoErrorFromErrno(ELOOP), p);
}

// FNV-1a: the file's name in a few characters, so that the temporary name
// stays short whatever the name's length.
uint64_t NameHash(const std::string& name) {
  uint64_t h = 0xcbf29ce484222325u;
  for (unsigned char c : name) h = (h ^ c) * 0x100000001b3u;
  return h;
}

std::string HashPrefix(const std::string& target) {
  char text[24];
  std::snprintf(text, sizeof text, ".~%016llx.", static_cast<unsigned long long>(NameHash(NameOf(target))));
  return text;
}

// Removes what earlier writes of target left beside it: temporary names
// whose process no longer runs.
void RemoveLeftovers(const std::string& folder, const std::string& target) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  const std::string prefix = HashPrefix(target);
  while (dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    long pid = 0;
    size_t i = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && pid < 100000000) pid = pid * 10 + (rest[i++] - '0');
    if (i == 0 || i >= rest.size() || rest[i] != '.' || pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// The bytes into fd, made durable: a complete file or an IoError.
void WriteAll(int fd, const void* data, size_t size) {
  WriteFully(fd, data, size);
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) throw IoErrorFromErrno(errno);
}

// The earlier file's owner and mode on the new one. The owner only where
// the process may give it (root, or the group for a member).
void TakeOver(int fd, const struct stat& old) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) throw IoErrorFromErrno(errno);
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Close() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw IoErrorFromErrno(errno);
  }

 private:
  int fd_;
};

std::atomic<unsigned> TempCounter{0};

// Gives the unnamed file fd a temporary name beside target; false where
// the system cannot name it (no /proc and no right to name by descriptor).
bool NameUnnamedFile(int fd, const std::string& target, std::string& temp) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = FolderOf(target) + "/" + TemporaryFileName(target, ::getpid(), TempCounter++);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) continue;
    if (errno != ENOENT && errno != EPERM && errno != EACCES) throw IoErrorForPath(errno, temp);
    if (::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) continue;
    return false;
  }
  throw IoErrorFromErrno(EEXIST);
}

// Overwrites the regular file target where it stands.
void WriteInPlace(const std::string& target, const void* data, size_t size) {
  Fd out(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (out.get() < 0) throw FileCreateError(IoErrorForPath(errno, target), target);
  struct stat st;
  if (::fstat(out.get(), &st) != 0 || !S_ISREG(st.st_mode))
    throw FileCreateError(target, S_ISDIR(st.st_mode) ? IoCause::Folder : IoCause::NotRegular);
  try {
    WriteAll(out.get(), data, size);
    if (::ftruncate(out.get(), static_cast<off_t>(size)) != 0) throw IoErrorFromErrno(errno);
    out.Close();
  } catch (IoError& e) {
    if (e.path.empty()) e.path = target;
    throw;
  }
}

// A new file for the content beside target: unnamed where the file system
// allows it (temp stays empty), else under a hidden name (temp). -1 with
// errno when the folder takes no new file.
int OpenNewFile(const std::string& folder, const std::string& target, bool unnamed, std::string& temp) {
  if (unnamed) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder + "/" + TemporaryFileName(target, ::getpid(), TempCounter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  const int err = errno;
  temp.clear();
  errno = err;
  return -1;
}

// A renamed entry survives a crash of the system once its folder is synced.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string TemporaryFileName(const std::string& target, long pid, unsigned n) {
  return HashPrefix(target) + std::to_string(pid) + "." + std::to_string(n);
}

namespace {

IoCause KindOf(const struct stat& st) { return S_ISDIR(st.st_mode) ? IoCause::Folder : IoCause::NotRegular; }

}  // namespace

void ReplaceFile(const std::string& path, const void* data, size_t size, WriteMode mode) {
  const std::string target = FollowLinks(path);
  const std::string folder = FolderOf(target);
  struct stat old;
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) throw FileCreateError(IoErrorForPath(errno, target), target);
  if (exists && !S_ISREG(old.st_mode)) throw FileCreateError(target, KindOf(old));
  // Where the links lead to no name, the kernel may still find something
  // there: /dev/stdout leads to a pipe.
  struct stat found;
  if (!exists && ::stat(path.c_str(), &found) == 0 && !S_ISREG(found.st_mode))
    throw FileCreateError(path, KindOf(found));
  // A file the user may not write is kept, as the shell keeps it, although
  // the folder would let a new one be renamed over it.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != EROFS)
    throw FileCreateError(target, IoCause::ReadOnlyFile);
  RemoveLeftovers(folder, target);

  for (const bool unnamed : {true, false}) {
    std::string temp;
    const int fd = OpenNewFile(folder, target, unnamed, temp);
    if (fd < 0) {
      const int err = errno;
      if (mode == WriteMode::ReplaceOrInPlace && exists && (err == EACCES || err == EPERM) &&
          ::access(target.c_str(), W_OK) == 0)
        return WriteInPlace(target, data, size);
      throw FileCreateError(IoErrorForPath(err, target), target);
    }
    Fd out(fd);
    try {
      if (exists) TakeOver(fd, old);
      WriteAll(fd, data, size);
      // Where this process cannot name an unnamed file, the same again
      // through a hidden name.
      if (temp.empty() && !NameUnnamedFile(fd, target, temp)) continue;
      out.Close();
      if (::rename(temp.c_str(), target.c_str()) != 0) throw IoErrorForPath(errno, target);
    } catch (IoError& e) {
      if (!temp.empty()) ::unlink(temp.c_str());
      if (e.path.empty()) e.path = target;
      throw;
    } catch (...) {
      if (!temp.empty()) ::unlink(temp.c_str());
      throw;
    }
    SyncFolder(folder);
    return;
  }
}

namespace {

// Names the complete temporary file temp as target unless something is
// there; false when it is. The temporary name is gone either way.
bool NameWithoutReplacing(const std::string& temp, const std::string& target) {
#ifdef RENAME_NOREPLACE
  int rc = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
#else
  // A C library without it (the web page's) answers as such a file system.
  int rc = -1;
  errno = ENOSYS;
#endif
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: a hard link fails the
    // same way on an existing name.
    rc = ::link(temp.c_str(), target.c_str());
    const int err = errno;
    ::unlink(temp.c_str());
    errno = err;
  }
  if (rc == 0) return true;
  const int err = errno;
  ::unlink(temp.c_str());
  if (err == EEXIST) return false;
  throw IoErrorForPath(err, target);
}

}  // namespace

bool CreateNewFile(const std::string& path, const void* data, size_t size) {
  const std::string folder = FolderOf(path);
  // No look before: the name is taken by a link that fails on anything
  // there, so a file that appears meanwhile is not replaced either.
  for (const bool unnamed : {true, false}) {
    std::string temp;
    const int fd = OpenNewFile(folder, path, unnamed, temp);
    if (fd < 0) throw FileCreateError(IoErrorForPath(errno, path), path);
    Fd out(fd);
    try {
      WriteAll(fd, data, size);
      if (temp.empty()) {
        // An unnamed file is linked at the name directly; a link never
        // replaces what is there.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
          out.Close();
          SyncFolder(folder);
          return true;
        }
        if (errno == EEXIST) return false;
        continue;  // this process cannot name it: through a hidden name
      }
      out.Close();
    } catch (...) {
      if (!temp.empty()) ::unlink(temp.c_str());
      throw;
    }
    const bool made = NameWithoutReplacing(temp, path);
    if (made) SyncFolder(folder);
    return made;
  }
  return false;
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace lurak
