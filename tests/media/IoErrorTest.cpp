// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>

#include "MediaTestUtil.h"
#include "machine/MachineFiles.h"
#include "machine/TapePlayer.h"
#include "media/FileIo.h"
#include "media/IoError.h"

namespace lurak {
namespace {

using test::TempDir;
using test::WriteText;

struct ErrnoCase {
  int err;
  const char* text;
};

TEST(IoErrorText, MapsHostCodesToStandardTexts) {
  const ErrnoCase cases[] = {
      {ENOENT, "File not found"},      {ENOTDIR, "Invalid filename"},  {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"}, {EACCES, "File access denied"}, {EPERM, "File access denied"},
      {EISDIR, "File access denied"},  {EROFS, "File access denied"},  {ENOSPC, "Disk full"},
      {EDQUOT, "Disk full"},           {EIO, "I/O error 5"},           {ENAMETOOLONG, "I/O error 36"},
  };
  for (const auto& c : cases) EXPECT_EQ(IoErrorText(c.err), c.text) << "errno " << c.err;
}

TEST(IoErrorText, PathTexts) {
  EXPECT_EQ(CannotCreateFile("/x/capture.bmp"), "Cannot create file /x/capture.bmp");
  EXPECT_EQ(UnableToWrite("/x/LurakEmulator.ini"), "Unable to write to /x/LurakEmulator.ini");
}

std::string OpenError(const std::string& path) {
  try {
    InFile in(path);
    in.Close();
  } catch (const IoError& e) {
    return e.what();
  }
  return "";
}

TEST(IoErrorForPath, TellsMissingFileFromMissingFolder) {
  TempDir dir;
  WriteText(dir / "plain", "x");
  struct Case {
    std::string path;
    const char* text;
  } cases[] = {
      {dir / "missing.tap", "File not found"},
      {dir / "nofolder/missing.tap", "Invalid filename"},
      {dir / "plain/below.tap", "Invalid filename"},  // a regular file as folder
      {"", "File not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenError(c.path), c.text) << c.path;
}

// A file's head: its first limit + 1 bytes at most, whole below that, also
// across the sizes at which the reader's buffer grows.
TEST(FileIo, ReadFileHeadTakesAtMostOneByteBeyondTheLimit) {
  TempDir dir;
  const std::string path = dir.Path() + "/head.bin";
  const std::vector<uint8_t> all = test::Pattern(200000, 7);
  for (size_t size : {size_t{0}, size_t{1}, size_t{16383}, size_t{16384}, size_t{16385}, size_t{49152}, size_t{49153},
                      size_t{200000}}) {
    test::WriteBytes(path, std::vector<uint8_t>(all.begin(), all.begin() + static_cast<long>(size)));
    for (size_t limit : {size_t{0}, size_t{10}, size_t{16383}, size_t{16384}, size_t{49152}, size_t{1} << 20}) {
      const std::vector<uint8_t> head = ReadFileHead(path, limit);
      const size_t expected = std::min(size, limit + 1);
      ASSERT_EQ(head.size(), expected) << "file " << size << ", limit " << limit;
      EXPECT_TRUE(std::equal(head.begin(), head.end(), all.begin())) << "file " << size << ", limit " << limit;
    }
  }
  EXPECT_THROW(ReadFileHead(dir.Path() + "/missing", 10), IoError);
}

TEST(FileIo, ReadingAFolderIsAccessDenied) {
  TempDir dir;
  uint8_t b[4];
  try {
    InFile in(dir.Path());
    in.ReadAt(0, b, sizeof b);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "File access denied");
    EXPECT_EQ(e.cause, IoCause::Folder);
  }
}

// The kernel's full device (character device 1:7) answers every write with
// ENOSPC. Only that device will do: anything else under its name (a
// container's stand-in, a regular file left by an accident) is skipped
// rather than written to, and an open that fails is reported, not thrown
// past the test.
TEST(FileIo, WriteToAFullDeviceIsDiskFull) {
  struct stat st {};
  if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != makedev(1, 7))
    GTEST_SKIP() << "no full device at /dev/full";
  std::string error = "(no error)";
  try {
    OutFile out("/dev/full");
    const std::vector<uint8_t> data(100, 1);
    out.Write(data.data(), data.size());
    out.Close();
  } catch (const IoError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "Disk full");
}

TEST(FileIo, ReplaceFileKeepsTheEarlierFileWhenAWriteFails) {
  TempDir dir;
  const std::string target = dir / "kept.bin";
  WriteText(target, "earlier");
  std::vector<uint8_t> data(5000, 7);
  std::string error;
  {
    test::FileSizeLimit limit(1000);
    try {
      ReplaceFile(target, data.data(), data.size());
    } catch (const IoError& e) {
      error = e.what();
    }
  }
  EXPECT_EQ(error, "Disk full");
  EXPECT_EQ(test::ReadText(target), "earlier");
  EXPECT_EQ(dir.Names().size(), 1u);  // no temporary file left
}

// Inputs that are not regular files are refused before a byte is read: a
// device would read as endless zeros or noise, a pipe would not read at
// all. The standard text stays; the cause says what was there. The names
// the kernel refuses say why as well.
TEST(FileIo, OnlyRegularFilesAreReadAndTheCauseIsTold) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.dmp");
  std::filesystem::create_symlink("/dev/urandom", dir / "noise.tap");
  std::filesystem::create_symlink("loop-b", dir / "loop-a");
  std::filesystem::create_symlink("loop-a", dir / "loop-b");
  WriteText(dir / "plain", "x");
  const struct {
    std::string path;
    const char* text;
    IoCause cause;
  } cases[] = {
      {dir / "zero.dmp", "File access denied", IoCause::NotRegular},
      {dir / "noise.tap", "File access denied", IoCause::NotRegular},
      {dir / "pipe", "File access denied", IoCause::NotRegular},
      {dir.Path(), "File access denied", IoCause::Folder},
      {dir / std::string(300, 'n'), "I/O error 36", IoCause::NameTooLong},
      {dir / "loop-a", "I/O error 40", IoCause::LinkLoop},
      {dir / "plain/below", "Invalid filename", IoCause::PathThroughFile},
      {dir / "none/below", "Invalid filename", IoCause::NoFolder},
      {dir / "missing", "File not found", IoCause::None},
  };
  for (const auto& c : cases) {
    try {
      InFile in(c.path);
      ADD_FAILURE() << "opened " << c.path;
    } catch (const IoError& e) {
      EXPECT_STREQ(e.what(), c.text) << c.path;
      EXPECT_EQ(e.cause, c.cause) << c.path;
      EXPECT_EQ(e.path, c.path);
    }
  }
  // What a tool prints.
  EXPECT_EQ(IoErrorMessage(IoError("File access denied", "/t/zero.dmp", IoCause::NotRegular)),
            "/t/zero.dmp: File access denied (it is not a file but a device, pipe or socket)");
  EXPECT_EQ(IoErrorMessage(IoError("I/O error 36", "", IoCause::NameTooLong)), "I/O error 36 (the name is too long)");
  EXPECT_EQ(IoErrorMessage(IoError("File not found", "/t/x")), "/t/x: File not found");
}

// A snapshot, a tape and a ROM image that lead to devices change nothing.
TEST(FileIo, DevicesAreNoSnapshotTapeOrRomImage) {
  TempDir dir;
  std::filesystem::create_symlink("/dev/zero", dir / "zero.dmp");
  std::filesystem::create_symlink("/dev/urandom", dir / "noise.tap");
  std::filesystem::create_symlink("/dev/zero", dir / "zero.rom");
  WriteText(dir / SettingsFileName, "[rom]\r\naktivni=1\r\nbas1=zero.rom\r\ncrt1=zero.rom\r\n");
  test::QuietHost host;
  Machine m(dir.Path(), host);
  m.Memory.fill(0x5A);
  m.Cpu.PC = 0x1234;
  auto refused = [&](const std::function<void()>& load) {
    try {
      load();
    } catch (const IoError& e) {
      return e.cause == IoCause::NotRegular;
    }
    return false;
  };
  EXPECT_TRUE(refused([&] { LoadSnapshot(m, dir / "zero.dmp"); }));
  EXPECT_EQ(m.Cpu.PC, 0x1234);
  EXPECT_EQ(m.Memory[0x100], 0x5A);
  EXPECT_TRUE(refused([&] { InsertTape(m, dir / "noise.tap"); }));
  EXPECT_EQ(m.Config.datoteka, "");
  ReadSettings(m);
  EXPECT_TRUE(refused([&] { LoadRomSet(m); }));
  EXPECT_EQ(m.Memory[0xC000], 0xFF);  // the set's memory as for a missing image
}

}  // namespace
}  // namespace lurak
