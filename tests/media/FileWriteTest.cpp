// SPDX-License-Identifier: MIT
// The one writer of every file: where links point, what it refuses, what
// it keeps of an existing file, and what it leaves behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "MediaTestUtil.h"
#include "machine/MachineFiles.h"
#include "machine/Video.h"
#include "media/FileIo.h"
#include "media/IoError.h"

namespace lurak {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// Gives the text of the IoError, or "" when the write went through, so that one EXPECT_EQ checks
// success and failure alike.
std::string ReplaceError(const std::string& path, const std::string& bytes) {
  try {
    ReplaceFile(path, bytes.data(), bytes.size());
  } catch (const IoError& e) {
    return e.what();
  }
  return "";
}

// Uses lstat, so a link reports its own type and not that of what it points to. A missing name
// gives 0, which passes no S_IS check.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(FileWrite, WritesWhereALinkPoints) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  WriteText(dir / "real.dmp", "old");
  fs::create_symlink("real.dmp", dir / "link.dmp");          // relative to its own folder
  fs::create_symlink("../link.dmp", dir / "sub/chain.dmp");  // a link to a link
  fs::create_symlink(dir / "made.dmp", dir / "dangling.dmp");

  EXPECT_EQ(ReplaceError(dir / "link.dmp", "one"), "");
  EXPECT_EQ(ReadText(dir / "real.dmp"), "one");
  EXPECT_EQ(ReplaceError(dir / "sub/chain.dmp", "two"), "");
  EXPECT_EQ(ReadText(dir / "real.dmp"), "two");
  // A link to a missing file makes the file it names.
  EXPECT_EQ(ReplaceError(dir / "dangling.dmp", "three"), "");
  EXPECT_EQ(ReadText(dir / "made.dmp"), "three");
  for (const char* link : {"link.dmp", "sub/chain.dmp", "dangling.dmp"})
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;

  // A snapshot saved to a link, as the user picked it.
  test::QuietHost host;
  Machine m(dir.Path(), host);
  m.Memory[0] = 0x5A;
  SaveSnapshot(m, dir / "link.dmp");
  EXPECT_TRUE(fs::is_symlink(dir / "link.dmp"));
  EXPECT_EQ(ReadText(dir / "real.dmp").size(), SnapshotSize);
  EXPECT_EQ(dir.Names().size(), 5u);  // nothing else was made
}

TEST(FileWrite, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  // Opening a pipe for writing waits for a reader, and there is none here, so a writer that simply
  // opened its target would hang the test.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink("pipe", dir / "to-pipe");
  // For a link the error names the place it leads to: to-pipe is given, pipe is reported.
  const struct {
    std::string path, target;
  } cases[] = {
      {dir / "pipe", dir / "pipe"},
      {dir / "folder", dir / "folder"},
      {dir / "to-pipe", dir / "pipe"},
  };
  for (const auto& c : cases) {
    try {
      ReplaceFile(c.path, "x", 1);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const FileCreateError& e) {
      EXPECT_EQ(std::string(e.what()), CannotCreateFile(c.target));
      EXPECT_EQ(e.target, c.target);
    }
  }
  EXPECT_TRUE(S_ISFIFO(ModeOf(dir / "pipe")));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
  EXPECT_TRUE(fs::is_symlink(dir / "to-pipe"));
  EXPECT_EQ(dir.Names().size(), 3u);
}

TEST(FileWrite, KeepsTheModeAndOwnerOfAnExistingFile) {
  TempDir dir;
  const std::string path = dir / "own.dmp";
  WriteText(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  const bool root = test::RunningAsRoot();
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(ReplaceError(path, "new"), "");
  EXPECT_EQ(ReadText(path), "new");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  // A new file takes the mode a new file gets.
  const mode_t mask = ::umask(027);
  EXPECT_EQ(ReplaceError(dir / "new.dmp", "n"), "");
  ::umask(mask);
  // 0666 less the umask 027 leaves 0640; the mask 07777 drops the file type bits that st_mode also
  // carries.
  EXPECT_EQ(ModeOf(dir / "new.dmp") & 07777, 0640u);
}

TEST(FileWrite, LongNamesWork) {
  TempDir dir;
  // Linux file systems commonly allow 255 bytes for a name, so only five are left here: a
  // temporary name made by adding more than that to the target's would be refused.
  const std::string path = dir / (std::string(246, 'n') + ".dmp");  // 250 bytes, as touch takes it
  EXPECT_EQ(ReplaceError(path, "long"), "");
  EXPECT_EQ(ReadText(path), "long");
  EXPECT_EQ(ReplaceError(path, "longer"), "");
  EXPECT_EQ(ReadText(path), "longer");
  EXPECT_EQ(dir.Names().size(), 1u);
}

// A process id that no process has any more.
long GonePid() {
  // The child ends at once and waitpid then frees its id; an ended child that nobody waited for
  // would still hold it.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST(FileWrite, LeftoversOfAGoneProcessAreRemovedByTheNextWrite) {
  TempDir dir;
  const std::string path = dir / "stanje.dmp";
  const long gone = GonePid();
  const std::string mine = TemporaryFileName(path, gone, 3);
  const std::string running = TemporaryFileName(path, ::getppid(), 0);      // its process still runs
  const std::string other = TemporaryFileName(dir / "drugo.dmp", gone, 0);  // another file's
  for (const std::string& name : {mine, running, other}) WriteText(dir / name, "partial");
  EXPECT_LT(mine.size(), 40u);
  EXPECT_EQ(ReplaceError(path, "whole"), "");
  EXPECT_FALSE(fs::exists(dir / mine));
  EXPECT_TRUE(fs::exists(dir / running));
  EXPECT_TRUE(fs::exists(dir / other));
  EXPECT_EQ(ReadText(path), "whole");
}

TEST(FileWrite, ReadOnlyFolderIsWrittenInPlaceOnlyWhenAsked) {
  TempDir dir;
  test::MakeReadOnlyFolder(dir, "t.ini", "old content");
  const std::string path = dir / "t.ini";
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  EXPECT_EQ(test::AsNobody([&] { ReplaceFile(path, "new", 3); }), "File access denied");
  EXPECT_EQ(ReadText(path), "old content");
  EXPECT_EQ(test::AsNobody([&] { ReplaceFile(path, "new", 3, WriteMode::ReplaceOrInPlace); }), "");
  EXPECT_EQ(ReadText(path), "new");
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // A file that cannot be written either is still refused.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(test::AsNobody([&] { ReplaceFile(path, "newer", 5, WriteMode::ReplaceOrInPlace); }),
            CannotCreateFile(path));
  EXPECT_EQ(ReadText(path), "new");
  ::chmod(dir.Path().c_str(), 0755);
}

// A file of mode 0444 in a folder the user may write: the folder would take
// a new file renamed over it, as the shell refuses to do. Every writer keeps
// it, with "Cannot create file" (the settings with their own text).
TEST(FileWrite, AFileTheUserMayNotWriteIsKeptByEveryWriter) {
  TempDir dir;
  if (test::RunningAsRoot()) {
    ASSERT_EQ(::chown(dir.Path().c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::string locked = dir / "locked", ini = dir / SettingsFileName;
  WriteText(locked, "mine");
  WriteText(ini, DefaultSettingsText);
  fs::create_symlink("locked", dir / "to-locked");
  for (const std::string& f : {locked, ini}) ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
  test::QuietHost host;
  Machine m(dir.Path(), host);
  const struct {
    const char* what;
    std::function<void()> write;
    std::string error;
  } cases[] = {
      {"replace", [&] { ReplaceFile(locked, "new", 3); }, CannotCreateFile(locked)},
      {"in place", [&] { ReplaceFile(locked, "new", 3, WriteMode::ReplaceOrInPlace); }, CannotCreateFile(locked)},
      {"through a link", [&] { ReplaceFile(dir / "to-locked", "new", 3); }, CannotCreateFile(locked)},
      {"snapshot", [&] { SaveSnapshot(m, locked); }, CannotCreateFile(locked)},
      {"capture", [&] { WriteCapture(m, locked); }, CannotCreateFile(locked)},
      {"settings", [&] { WriteSettings(m); }, UnableToWrite(ini)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::AsNobody(c.write), c.error) << c.what;
    EXPECT_EQ(ReadText(locked), "mine") << c.what;
    EXPECT_EQ(ReadText(ini), DefaultSettingsText) << c.what;
  }
  EXPECT_EQ(dir.Names().size(), 3u);  // nothing left beside them
  // The same file made writable is replaced, and keeps its mode.
  ASSERT_EQ(::chmod(locked.c_str(), 0644), 0);
  if (test::RunningAsRoot()) {
    ASSERT_EQ(::chown(locked.c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(test::AsNobody([&] { ReplaceFile(locked, "new", 3); }), "");
  EXPECT_EQ(ReadText(locked), "new");
  EXPECT_EQ(ModeOf(locked) & 07777, 0644u);
}

TEST(FileWrite, FileSizeSignalIsIgnored) {
  // In a child: the default action of SIGXFSZ would end it.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    // Has to undo the default action set just above; otherwise the write past 100 bytes ends the
    // child before it can return an error.
    IgnoreFileSizeSignal();
    rlimit rl{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    TempDir dir;
    const std::string bytes(1000, 'x');
    ::_exit(ReplaceError(dir / "big", bytes) == "Disk full" && dir.Names().empty() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace lurak
