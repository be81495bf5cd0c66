// SPDX-License-Identifier: MIT
// Files of the desktop program's own: new files that never replace one,
// WAV files read back, and the recent files' section of the settings file.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MediaTestUtil.h"
#include "media/FileIo.h"
#include "media/Ini.h"
#include "media/IoError.h"
#include "media/RecentFiles.h"
#include "media/Wav.h"

namespace lurak {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::WriteText;

TEST(CreateNewFile, WritesANewFileAndNeverReplacesOne) {
  TempDir dir;
  const std::string path = (dir / "a.png");
  EXPECT_TRUE(CreateNewFile(path, "first", 5));
  EXPECT_EQ(ReadText(dir / "a.png"), "first");
  // A file, a folder and a link (also one to nothing) all keep the name.
  EXPECT_FALSE(CreateNewFile(path, "second", 6));
  EXPECT_EQ(ReadText(dir / "a.png"), "first");
  fs::create_directory(dir / "b.png");
  EXPECT_FALSE(CreateNewFile((dir / "b.png"), "x", 1));
  fs::create_symlink(dir / "nowhere", dir / "c.png");
  EXPECT_FALSE(CreateNewFile((dir / "c.png"), "x", 1));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // Nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

TEST(CreateNewFile, FailsWithTheStandardTexts) {
  TempDir dir;
  try {
    CreateNewFile((dir / "gone/a.png"), "x", 1);
    FAIL();
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "Invalid filename");
  }
  if (::geteuid() != 0) {
    fs::create_directory(dir / "ro");
    ::chmod((dir / "ro").c_str(), 0555);
    EXPECT_THROW(CreateNewFile((dir / "ro/a.png"), "x", 1), IoError);
  }
  test::FileSizeLimit limit(100);
  const std::vector<uint8_t> big(1000, 1);
  try {
    CreateNewFile((dir / "big.png"), big.data(), big.size());
    FAIL();
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "Disk full");
  }
  // A failed write leaves no name behind.
  EXPECT_FALSE(fs::exists(dir / "big.png"));
}

TEST(Wav, RoundTripsTheSamplesWithTheirFormat) {
  for (const size_t n : {size_t{0}, size_t{1}, size_t{4410}}) {
    const std::vector<uint8_t> samples = test::Pattern(n, 3);
    const std::vector<uint8_t> file = EncodeWav(samples);
    EXPECT_EQ(file.size(), 44 + n + (n & 1));
    const std::optional<WavSound> back = DecodeWav(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->channels, 1);
    EXPECT_EQ(back->rate, 22050u);
    EXPECT_EQ(back->bits, 8);
    EXPECT_EQ(back->samples, samples);
  }
}

TEST(Wav, RefusesWhatIsNoPcmWavFile) {
  std::vector<uint8_t> good = EncodeWav(std::vector<uint8_t>(10, 0x80));
  EXPECT_FALSE(DecodeWav(std::span(good.data(), good.size() - 1)).has_value());  // data cut short
  std::vector<uint8_t> notRiff = good;
  notRiff[0] = 'X';
  EXPECT_FALSE(DecodeWav(notRiff).has_value());
  std::vector<uint8_t> compressed = good;
  compressed[20] = 2;  // not PCM
  EXPECT_FALSE(DecodeWav(compressed).has_value());
  std::vector<uint8_t> huge = good;
  huge[40] = 0xFF;  // the data chunk claims more than there is
  huge[43] = 0x7F;
  EXPECT_FALSE(DecodeWav(huge).has_value());
  EXPECT_FALSE(DecodeWav({}).has_value());
}

TEST(RecentFiles, NewestFirstAtMostEightWithoutRepeats) {
  std::vector<std::string> list;
  for (int i = 0; i < 10; ++i) AddRecent(list, "/t/" + std::to_string(i) + ".tap");
  AddRecent(list, "/t/5.tap");
  AddRecent(list, "");
  AddRecent(list, "/t/line\nend.tap");
  EXPECT_EQ(list, (std::vector<std::string>{"/t/5.tap", "/t/9.tap", "/t/8.tap", "/t/7.tap", "/t/6.tap", "/t/4.tap",
                                            "/t/3.tap", "/t/2.tap"}));
  RemoveRecent(list, "/t/9.tap");
  EXPECT_EQ(list.size(), 7u);
  EXPECT_EQ(list[1], "/t/8.tap");
}

TEST(RecentFiles, OwnSectionAndEveryOtherByteKept) {
  const std::string text =
      "[rom]\r\naktivni=2\r\n; a comment\r\n[nedavno]\r\nkazeta1=/a.tap\r\nkazeta2=/a.tap\r\n"
      "kazeta3=/b.tap\r\nmemorija1=/s.dmp\r\n[kazeta]\r\ndatoteka=\r\n";
  IniText ini(text);
  EXPECT_EQ(ReadRecent(ini, RecentTapes), (std::vector<std::string>{"/a.tap", "/b.tap"}));
  EXPECT_EQ(ReadRecent(ini, RecentSnapshots), std::vector<std::string>{"/s.dmp"});
  // Writing the list read back changes only the repeated key.
  PutRecent(ini, RecentTapes, {"/a.tap", "/b.tap"});
  EXPECT_EQ(ini.Text(),
            "[rom]\r\naktivni=2\r\n; a comment\r\n[nedavno]\r\nkazeta1=/a.tap\r\nkazeta2=/b.tap\r\n"
            "kazeta3=\r\nmemorija1=/s.dmp\r\n[kazeta]\r\ndatoteka=\r\n");
  // A file without the section gets it at its end.
  IniText plain("[rom]\r\naktivni=2\r\n");
  PutRecent(plain, RecentSnapshots, {"/x.dmp"});
  EXPECT_EQ(plain.Text(), "[rom]\r\naktivni=2\r\n[nedavno]\r\nmemorija1=/x.dmp\r\n");
}

// Runs action(i) in n child processes that start together; true when each
// returned without an exception.
bool InProcessesAtOnce(int n, const std::function<void(int)>& action) {
  int go[2];
  if (::pipe(go) != 0) return false;
  std::vector<pid_t> children;
  for (int i = 0; i < n; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      char byte;
      const bool started = ::read(go[0], &byte, 1) == 0;  // the parent closes its end
      try {
        action(i);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(started ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  bool ok = true;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

// Programs that update the settings file at once take turns: no update is
// lost to another's replace of the file.
TEST(IniFileUpdate, UpdatesFromProgramsRunningAtOnceAreAllKept) {
  test::TempDir dir;
  const std::string path = dir / "LurakEmulator.ini";
  test::WriteText(path, "[rom]\r\naktivni=3\r\n");
  ASSERT_TRUE(InProcessesAtOnce(4, [&](int i) {
    for (int j = 0; j < 15; ++j)
      IniUpdateFile(path, [&](IniText& ini) { ini.Put("t", std::to_string(i) + "_" + std::to_string(j), "1"); });
  }));
  const IniText ini(test::ReadText(path));
  int kept = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 15; ++j) kept += ini.Get("t", std::to_string(i) + "_" + std::to_string(j), "") == "1";
  EXPECT_EQ(kept, 4 * 15);
  EXPECT_EQ(ini.Get("rom", "aktivni", ""), "3");
  EXPECT_EQ(dir.Names().size(), 1u);
}

// Two programs started together each add the files they open: the list
// in the file holds both programs' files, the newest first.
TEST(RecentFiles, ProgramsRunningAtOnceKeepEachOthersFiles) {
  test::TempDir dir;
  const std::string path = dir / "LurakEmulator.ini";
  test::WriteText(path, "[nedavno]\r\nkazeta1=/old.tap\r\n");
  // Each program read the list at its start (one old tape) and adds two.
  ASSERT_TRUE(InProcessesAtOnce(3, [&](int i) {
    for (int j = 0; j < 2; ++j) {
      UpdateRecentFile(path, RecentTapes, "/p" + std::to_string(i) + "_" + std::to_string(j) + ".tap", true);
      UpdateRecentFile(path, RecentSnapshots, "/s" + std::to_string(i) + ".dmp", true);
    }
  }));
  std::vector<std::string> tapes = ReadRecent(IniText(test::ReadText(path)), RecentTapes);
  ASSERT_EQ(tapes.size(), 7u) << test::ReadText(path);
  EXPECT_EQ(tapes.back(), "/old.tap");
  std::sort(tapes.begin(), tapes.end());
  EXPECT_EQ(tapes, (std::vector<std::string>{"/old.tap", "/p0_0.tap", "/p0_1.tap", "/p1_0.tap", "/p1_1.tap",
                                             "/p2_0.tap", "/p2_1.tap"}));
  EXPECT_EQ(ReadRecent(IniText(test::ReadText(path)), RecentSnapshots).size(), 3u);
  // Taking one out leaves the others, and the list written is returned.
  const std::vector<std::string> left = UpdateRecentFile(path, RecentTapes, "/p1_0.tap", false);
  EXPECT_EQ(left.size(), 6u);
  EXPECT_EQ(ReadRecent(IniText(test::ReadText(path)), RecentTapes), left);
}

}  // namespace
}  // namespace lurak
