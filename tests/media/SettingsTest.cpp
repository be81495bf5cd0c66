// SPDX-License-Identifier: MIT
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "MediaTestUtil.h"
#include "machine/MachineFiles.h"
#include "media/IoError.h"

namespace lurak {
namespace {

using test::QuietHost;
using test::ReadText;
using test::TempDir;
using test::WriteBytes;
using test::WriteText;

const char* const DefaultLines[27] = {"[rom]",          "aktivni=2",      "opis1=verzija 102",
                                      "crt1=crt12.rom", "bas1=bas12.rom", "opis2=verzija 103",
                                      "crt2=crt13.rom", "bas2=bas13.rom", "opis3=",
                                      "crt3=",          "bas3=",          "opis4=",
                                      "crt4=",          "bas4=",          "opis5=",
                                      "crt5=",          "bas5=",          "[ekran]",
                                      "x2=0",           "xk=1",           "yk=1",
                                      "[emulacija]",    "uspori=1",       "[kazeta]",
                                      "zvuk=1",         "turbo=0",        "datoteka="};

std::string Crlf(std::initializer_list<std::string> lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

class WindowAt : public QuietHost {
 public:
  WindowAt(int l, int t) : left_(l), top_(t) {}
  void WindowPosition(int& l, int& t) override {
    l = left_;
    t = top_;
    // Runs in the middle of WriteSettings, so a test can change the folder between its steps. An
    // empty std::function would throw when called, hence the check.
    if (onAsked) onAsked();
  }
  std::function<void()> onAsked;

 private:
  int left_, top_;
};

TEST(Settings, MissingFileIsCreatedWithTheDefaultLines) {
  TempDir dir, elsewhere;
  // The current directory plays no part.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.Path());
  QuietHost host;
  Machine m(dir.Path(), host);
  ReadSettings(m);
  // The current directory belongs to the whole process, so it is put back before the checks and
  // before elsewhere is removed.
  std::filesystem::current_path(cwd);

  std::string expected;
  for (const char* line : DefaultLines) expected += std::string(line) + "\r\n";
  EXPECT_EQ(ReadText(dir / "LurakEmulator.ini"), expected);
  EXPECT_EQ(std::string(DefaultSettingsText), expected);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));

  const Settings& s = m.Config;
  EXPECT_EQ(s.aktivni, 2);
  EXPECT_EQ(s.opis[1], "verzija 102");
  EXPECT_EQ(s.bas[1], "bas12.rom");
  EXPECT_EQ(s.crt[1], "crt12.rom");
  EXPECT_EQ(s.opis[2], "verzija 103");
  EXPECT_EQ(s.bas[2], "bas13.rom");
  EXPECT_EQ(s.crt[2], "crt13.rom");
  // The default file does carry the keys of sets 3 to 5, with nothing after the equals sign; they
  // read as empty strings.
  for (int n = 3; n <= 5; ++n) EXPECT_TRUE(s.opis[n].empty() && s.bas[n].empty() && s.crt[n].empty());
  EXPECT_EQ(s.x2, 0);
  EXPECT_EQ(s.xk, 1);
  EXPECT_EQ(s.yk, 1);
  EXPECT_EQ(s.uspori, 1);
  EXPECT_EQ(m.PacingOn, 1);
  EXPECT_EQ(s.zvuk, 1);
  EXPECT_EQ(s.turbo, 0);
  EXPECT_EQ(s.datoteka, "");
  EXPECT_EQ(m.TapePos, 0);
}

struct EditedCase {
  const char* name;
  std::string text;
  int32_t aktivni, x2, xk, yk, uspori, zvuk, turbo;
};

TEST(Settings, HandEditedValuesAndMissingKeys) {
  std::string firstTen;
  for (int i = 0; i < 10; ++i) firstTen += std::string(DefaultLines[i]) + "\r\n";
  const EditedCase cases[] = {
      {"not numbers", "[ekran]\r\nx2=abc\r\nxk=\r\n[emulacija]\r\nuspori=0x1\r\n", 1, 0, 1, 0, 1, 1, 1},
      {"other spellings", "[ROM]\nAktivni=$3\n[Ekran]\nX2=1\nyk=-20\n[kazeta]\nturbo=0\nzvuk=5\n", 3, 1, 1, -20, 1, 5,
       0},
      {"pacing off", "[emulacija]\r\nuspori=0\r\n", 1, 0, 1, 0, 0, 1, 1},
      {"empty file", "", 1, 0, 1, 0, 1, 1, 1},
      {"cut after ten lines", firstTen, 2, 0, 1, 0, 1, 1, 1},
      {"cut inside a line", "[rom]\r\naktivni=4", 4, 0, 1, 0, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteText(dir / "LurakEmulator.ini", c.text);
    QuietHost host;
    Machine m(dir.Path(), host);
    ReadSettings(m);
    const Settings& s = m.Config;
    EXPECT_EQ(s.aktivni, c.aktivni);
    EXPECT_EQ(s.x2, c.x2);
    EXPECT_EQ(s.xk, c.xk);
    EXPECT_EQ(s.yk, c.yk);
    EXPECT_EQ(s.uspori, c.uspori);
    EXPECT_EQ(m.PacingOn, c.uspori);
    EXPECT_EQ(s.zvuk, c.zvuk);
    EXPECT_EQ(s.turbo, c.turbo);
    EXPECT_EQ(ReadText(dir / "LurakEmulator.ini"), c.text);  // an existing file is not replaced
  }
}

// An edited file keeps its comments, unknown keys, order, letter case and line ends. XK=1 becomes
// XK=300 in place; x2 and yk are missing, so they go behind the last line of [Ekran] that is not
// blank, with that section's bare LF; [emulacija] is missing altogether and is added at the end
// with CR LF.
TEST(Settings, CloseRewritesOnlyItsEightKeys) {
  TempDir dir;
  const std::string before =
      "; my ROM sets\r\n"
      "[rom]\r\n"
      "aktivni=2\r\n"
      "opis1=verzija 102\r\n"
      "crt1=crt12.rom\r\n"
      "bas1=bas12.rom\r\n"
      "opis4=  my own set  \r\n"
      "[Ekran]\n"
      "XK=1\n"
      "unknown=keep me\n"
      "\n"
      "[kazeta]\r\n"
      "zvuk=1\r\n";
  WriteText(dir / "LurakEmulator.ini", before);
  WindowAt host(300, 200);
  Machine m(dir.Path(), host);
  // turbo is absent from this file, so it reads as 1, and the close then writes it out as turbo=1.
  ReadSettings(m);
  m.Config.aktivni = 1;
  m.Config.x2 = 1;
  m.Config.zvuk = 0;
  m.Config.datoteka = "/tapes/igra 1.tap";
  WriteSettings(m);
  EXPECT_EQ(ReadText(dir / "LurakEmulator.ini"),
            "; my ROM sets\r\n"
            "[rom]\r\n"
            "aktivni=1\r\n"
            "opis1=verzija 102\r\n"
            "crt1=crt12.rom\r\n"
            "bas1=bas12.rom\r\n"
            "opis4=  my own set  \r\n"
            "[Ekran]\n"
            "XK=300\n"
            "unknown=keep me\n"
            "x2=1\n"
            "yk=200\n"
            "\n"
            "[kazeta]\r\n"
            "zvuk=0\r\n"
            "turbo=1\r\n"
            "datoteka=/tapes/igra 1.tap\r\n"
            "[emulacija]\r\n"
            "uspori=1\r\n");
}

TEST(Settings, DeletedFileIsCreatedAgainWithTheEightKeys) {
  TempDir dir;
  WindowAt host(5, 6);
  Machine m(dir.Path(), host);
  ReadSettings(m);
  std::filesystem::remove(dir / "LurakEmulator.ini");
  WriteSettings(m);
  EXPECT_EQ(ReadText(dir / "LurakEmulator.ini"),
            Crlf({"[rom]", "aktivni=2", "[ekran]", "x2=0", "xk=5", "yk=6", "[emulacija]", "uspori=1", "[kazeta]",
                  "zvuk=1", "turbo=0", "datoteka="}));
}

// A tape file that can be read puts TapePos at 360, which is 20 directory entries of 18 bytes,
// even when the file is empty. A missing file or a folder clears datoteka and leaves the position
// at 0, with no exception.
TEST(Settings, TapeNamedInTheFile) {
  TempDir dir;
  WriteBytes(dir / "game.tap", std::vector<uint8_t>{1, 2, 3, 4});
  WriteText(dir / "empty.tap", "");
  std::filesystem::create_directory(dir / "folder.tap");
  const struct {
    std::string tape;
    std::string datoteka;  // after reading
    int32_t pos;
    uint8_t first;
  } cases[] = {
      {dir / "game.tap", dir / "game.tap", 360, 1},
      {dir / "empty.tap", dir / "empty.tap", 360, 0},
      {dir / "gone.tap", "", 0, 0},
      {dir / "folder.tap", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tape);
    WriteText(dir / "LurakEmulator.ini", "[kazeta]\r\ndatoteka=" + c.tape + "\r\n");
    QuietHost host;
    Machine m(dir.Path(), host);
    ReadSettings(m);
    EXPECT_EQ(m.Config.datoteka, c.datoteka);
    EXPECT_EQ(m.TapePos, c.pos);
    EXPECT_EQ(m.TapeImage[0], c.first);
    // The close writes the name as it now stands, so a tape that was gone is forgotten: its line
    // becomes "datoteka=" with nothing behind it.
    WriteSettings(m);
    EXPECT_NE(ReadText(dir / "LurakEmulator.ini").find("datoteka=" + c.datoteka + "\r\n"), std::string::npos);
  }
}

// Unlike a missing tape, one that opens but fails while it is being read must reach the caller as
// an exception. The number in the text is errno, here EIO.
TEST(Settings, TapeThatCannotBeReadIsReported) {
  if (!test::FileExists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
  TempDir dir;
  // Reading a process's memory at address 0 fails, for root as well.
  WriteText(dir / "LurakEmulator.ini", "[kazeta]\r\nturbo=0\r\ndatoteka=/proc/self/mem\r\n");
  QuietHost host;
  Machine m(dir.Path(), host);
  try {
    ReadSettings(m);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "I/O error 5");
  }
  EXPECT_EQ(m.Config.turbo, 0);  // everything before the tape was read
  EXPECT_EQ(m.TapePos, 360);
}

TEST(Settings, FileThatCannotBeCreatedLeavesTheInitialValues) {
  TempDir dir;
  WriteText(dir / "plain", "x");
  std::filesystem::create_directories(dir / "folder/LurakEmulator.ini");
  const struct {
    std::string programDir;
    std::string text;
  } cases[] = {
      {dir / "plain", "Invalid filename"},    // the program's folder is a regular file
      {dir / "missing", "Invalid filename"},  // the program's folder does not exist
      // a folder stands where the file should be
      {dir / "folder", CannotCreateFile(dir / "folder/LurakEmulator.ini")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.programDir);
    QuietHost host;
    Machine m(c.programDir, host);
    // A marker: a successful read would overwrite it with uspori, so finding 7 afterwards shows
    // that PacingOn was not touched.
    m.PacingOn = 7;
    try {
      ReadSettings(m);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.what(), c.text);
    }
    // 0 and not the 1 that a missing key gives: these are the values of a new machine.
    EXPECT_EQ(m.Config.aktivni, 0);
    EXPECT_EQ(m.Config.uspori, 0);
    EXPECT_EQ(m.Config.turbo, 0);
    EXPECT_EQ(m.Config.bas[1], "");
    EXPECT_EQ(m.PacingOn, 7);
  }
  EXPECT_EQ(ReadText(dir / "plain"), "x");
}

TEST(Settings, DefaultFileCutShortIsRemoved) {
  TempDir dir;
  QuietHost host;
  Machine m(dir.Path(), host);
  std::string error;
  {
    // The file size limit stands in for a full disk.
    test::FileSizeLimit limit(100);
    // The default text is longer than 100 bytes, so the write stops partway. The message is
    // compared only after the limit has ended.
    try {
      ReadSettings(m);
    } catch (const IoError& e) {
      error = e.what();
    }
  }
  EXPECT_EQ(error, "Disk full");
  // A half-written file would be taken for the settings at the next start.
  EXPECT_FALSE(std::filesystem::exists(dir / "LurakEmulator.ini"));
  EXPECT_EQ(m.Config.aktivni, 0);
}

// The eight keys must reach the file together: a close that stored aktivni=3 before asking for the
// window position would leave it behind in saved.ini.
TEST(Settings, CloseWritesAllEightKeysOrNone) {
  TempDir dir;
  WindowAt host(10, 20);
  Machine m(dir.Path(), host);
  ReadSettings(m);
  m.Config.aktivni = 3;
  m.Config.x2 = 1;
  const std::string path = dir / "LurakEmulator.ini";
  // The file disappears behind a folder of its name while the window
  // position is asked for: no key reaches the file that was there.
  host.onAsked = [&] {
    std::filesystem::rename(path, dir / "saved.ini");
    std::filesystem::create_directory(path);
  };
  try {
    WriteSettings(m);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.what(), "Unable to write to " + path);
  }
  EXPECT_EQ(ReadText(dir / "saved.ini"), DefaultSettingsText);
  EXPECT_TRUE(std::filesystem::is_empty(path));

  // The same close with the file in place writes every key.
  std::filesystem::remove(path);
  std::filesystem::rename(dir / "saved.ini", path);
  host.onAsked = nullptr;
  WriteSettings(m);
  std::string expected = DefaultSettingsText;
  // The lengths count the text being replaced: 9 for "aktivni=2", and 10 for xk and yk with the CR
  // LF between them (4 + 2 + 4).
  expected.replace(expected.find("aktivni=2"), 9, "aktivni=3");
  expected.replace(expected.find("x2=0"), 4, "x2=1");
  expected.replace(expected.find("xk=1\r\nyk=1"), 10, "xk=10\r\nyk=20");
  EXPECT_EQ(ReadText(path), expected);
}

// The writer's message names the path, where ReadSettings says "Invalid filename" for the same
// kind of folder.
TEST(Settings, CloseIntoAFolderThatIsAFile) {
  TempDir dir;
  WriteText(dir / "plain", "x");
  QuietHost host;
  Machine m(dir / "plain", host);
  try {
    WriteSettings(m);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.what(), "Unable to write to " + (dir / "plain/LurakEmulator.ini"));
  }
  EXPECT_EQ(ReadText(dir / "plain"), "x");
}

// Collects the messages, since an oversized settings file is reported through the host and not
// thrown by ReadSettings.
class ErrorHost : public QuietHost {
 public:
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::vector<std::string> errors;
};

// Far longer than a settings file could be (an endless file, a huge sparse
// one): the defaults, and the error box names the file.
TEST(Settings, FileBeyondTheLimitGivesTheDefaultsAndSaysSo) {
  TempDir dir;
  const std::string path = dir / "LurakEmulator.ini";
  WriteText(path, std::string(DefaultSettingsText) + "[kazeta]\r\ndatoteka=" + path + "\r\n");
  // Grows the file to 3 MiB (3145728 bytes) with zeros behind readable text. aktivni must then be
  // 1 and not the 2 that stands at the front: the beginning of an oversized file is not used.
  std::filesystem::resize_file(path, 3u << 20);
  ErrorHost host;
  Machine m(dir.Path(), host);
  ReadSettings(m);
  EXPECT_EQ(host.errors, std::vector<std::string>{"File too large: " + path});
  const Settings& s = m.Config;
  EXPECT_EQ(s.aktivni, 1);
  EXPECT_EQ(s.bas[1], "");
  EXPECT_EQ(s.yk, 0);
  EXPECT_EQ(s.turbo, 1);
  EXPECT_EQ(s.datoteka, "");
  EXPECT_EQ(m.TapePos, 0);
  // The close does not rewrite a file it could not read.
  try {
    WriteSettings(m);
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.what(), UnableToWrite(path));
  }
  EXPECT_EQ(std::filesystem::file_size(path), 3u << 20);
}

// How often the settings file is opened, counted by the kernel.
class OpenCounter {
 public:
  explicit OpenCounter(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Closes are watched too: the kernel folds repeated events that follow
    // each other into one.
    if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE) < 0) throw std::runtime_error("inotify");
  }
  ~OpenCounter() { ::close(fd_); }
  int Opens() {
    int opens = 0;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->mask & IN_OPEN) ++opens;
        p += sizeof(inotify_event) + e->len;
      }
    }
    return opens;
  }

 private:
  int fd_;
};

TEST(Settings, FileIsReadOncePerReadAndOncePerClose) {
  TempDir dir;
  const std::string path = dir / "LurakEmulator.ini";
  WriteText(path, DefaultSettingsText);
  QuietHost host;
  Machine m(dir.Path(), host);
  {
    OpenCounter counter(path);
    ReadSettings(m);
    EXPECT_EQ(counter.Opens(), 1);
  }
  EXPECT_EQ(m.Config.bas[2], "bas13.rom");
  {
    OpenCounter counter(path);
    WriteSettings(m);
    EXPECT_EQ(counter.Opens(), 1);
  }
}

TEST(Settings, CloseKeepsTheFilesModeAndOwner) {
  TempDir dir;
  const std::string path = dir / "LurakEmulator.ini";
  WriteText(path, DefaultSettingsText);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const bool root = test::RunningAsRoot();
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  QuietHost host;
  Machine m(dir.Path(), host);
  ReadSettings(m);
  m.Config.aktivni = 4;
  WriteSettings(m);
  // Shows first that the file was really written; an untouched file would keep its mode and owner
  // anyway.
  EXPECT_NE(ReadText(path).find("aktivni=4\r\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
}

// A folder that takes no new files rules out writing a second file and renaming it over the first,
// so the existing file has to be changed itself.
TEST(Settings, ReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
  TempDir dir;
  test::MakeReadOnlyFolder(dir, "LurakEmulator.ini", DefaultSettingsText);
  QuietHost host;
  Machine m(dir.Path(), host);
  ReadSettings(m);
  m.Config.aktivni = 5;
  m.Config.datoteka = "/trake/igra.tap";
  EXPECT_EQ(test::AsNobody([&] { WriteSettings(m); }), "");
  std::string expected = DefaultSettingsText;
  expected.replace(expected.find("aktivni=2"), 9, "aktivni=5");
  expected.replace(expected.find("datoteka="), 9, "datoteka=/trake/igra.tap");
  EXPECT_EQ(ReadText(dir / "LurakEmulator.ini"), expected);
  ::chmod(dir.Path().c_str(), 0755);
}

// A pipe at the settings path (or a link to one) is not waited for: the
// defaults, and the close refuses it.
TEST(Settings, PipeAtThePathIsNotWaitedFor) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "link" : "pipe");
    TempDir dir;
    const std::string path = dir / "LurakEmulator.ini";
    ASSERT_EQ(::mkfifo((link ? dir / "pipe" : path).c_str(), 0644), 0);
    if (link) std::filesystem::create_symlink("pipe", path);
    QuietHost host;
    Machine m(dir.Path(), host);
    // Opening a pipe for reading normally waits for a writer. There is none, so a plain open would
    // hang the test here.
    ReadSettings(m);
    EXPECT_EQ(m.Config.aktivni, 1);
    try {
      WriteSettings(m);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.what(), UnableToWrite(path));
    }
    struct stat st;
    // stat follows links, so in both cases this fails if the close has put a regular file at the
    // path.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

}  // namespace
}  // namespace lurak
