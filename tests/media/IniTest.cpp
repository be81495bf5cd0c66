// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <fstream>

#include "MediaTestUtil.h"
#include "media/Ini.h"
#include "media/IoError.h"

namespace lurak {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

struct ReadCase {
  const char* text;
  const char* section;
  const char* key;
  const char* expected;  // with the default "DEF"
};

TEST(Ini, ReadsBySectionAndKey) {
  const ReadCase cases[] = {
      {"[rom]\r\naktivni=2\r\n", "rom", "aktivni", "2"},
      {"[ROM]\nAktivni = 3 \n", "rom", "AKTIVNI", "3"},
      {"[ a ]\nk=v\n", "a", "k", "v"},
      {"[a]\nk=x=y\n", "a", "k", "x=y"},
      {"[a]\nk=\n", "a", "k", ""},
      {"[a]\nk=v", "a", "k", "v"},
      {"[a]\r\nk=v\r", "a", "k", "v"},
      {"[a]\nkk=1\n", "a", "k", "DEF"},
      {"[a]\nk=1\n[b]\n", "b", "k", "DEF"},
      {"[b]\n", "a", "k", "DEF"},
      {"k=1\n[a]\n", "a", "k", "DEF"},
      {"[a]\n;k=1\nk\n", "a", "k", "DEF"},
      {"[a]\nx=1\n[b]\n[a]\nk=2\n", "a", "k", "2"},
      {"[a]\nk=first\nk=second\n", "a", "k", "first"},
      {"", "a", "k", "DEF"},
  };
  for (const auto& c : cases) EXPECT_EQ(IniGetString(c.text, c.section, c.key, "DEF"), c.expected) << c.text;
}

TEST(Ini, ParsesIntegers) {
  const struct {
    const char* text;
    int32_t expected;  // with the default -77
  } cases[] = {
      {"2", 2},
      {"0x1", 1},
      {"$1F", 31},
      {"0X10", 16},
      {"$ff", 255},
      {"-5", -5},
      {"+7", 7},
      {" 12 ", 12},
      {"abc", -77},
      {"", -77},
      {"1x", -77},
      {"0x", -77},
      {"$", -77},
      {"1 2", -77},
      {"-", -77},
      {"2147483647", 2147483647},
      {"2147483648", -77},
      {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$100000000", -77},
      {"99999999999999999999", -77},
  };
  for (const auto& c : cases) EXPECT_EQ(IniParseInteger(c.text, -77), c.expected) << c.text;
}

struct WriteCase {
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

TEST(Ini, WritesOneValueAndLeavesTheRest) {
  const WriteCase cases[] = {
      // replaced where it stands, everything else byte for byte
      {"; mine\r\n[rom]\r\naktivni=2\r\nopis1=x \r\n", "rom", "aktivni", "3",
       "; mine\r\n[rom]\r\naktivni=3\r\nopis1=x \r\n"},
      {"[ROM]\nAKTIVNI = 1\n", "rom", "aktivni", "2", "[ROM]\nAKTIVNI =2\n"},
      {"[a]\nk=1", "a", "k", "22", "[a]\nk=22"},
      {"[a]\r\nk=\r\n", "a", "k", "/t/x.tap", "[a]\r\nk=/t/x.tap\r\n"},
      // a new key after the last line of its section
      {"[a]\r\nx=1\r\n\r\n[b]\r\n", "a", "k", "v", "[a]\r\nx=1\r\nk=v\r\n\r\n[b]\r\n"},
      {"[a]\nx=1", "a", "k", "v", "[a]\nx=1\nk=v\n"},
      {"[a]", "a", "k", "v", "[a]\r\nk=v\r\n"},
      // a new section at the end
      {"[a]\nx=1\n", "b", "k", "v", "[a]\nx=1\n[b]\nk=v\n"},
      {"[a]\r\nx=1", "b", "k", "v", "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
      {"", "b", "k", "v", "[b]\r\nk=v\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(IniPutString(c.before, c.section, c.key, c.value), c.after) << c.before;
}

TEST(IniFile, EveryCallReadsTheFile) {
  TempDir dir;
  const std::string path = dir / "t.ini";
  WriteText(path, "[a]\nk=1\n");
  EXPECT_EQ(IniReadInteger(path, "a", "k", 0), 1);
  WriteText(path, "[a]\nk=2\n");
  EXPECT_EQ(IniReadInteger(path, "a", "k", 0), 2);
  IniWriteInteger(path, "a", "k", 3);
  // Stands for an edit made by someone else between two writes. A write from remembered text would
  // lose j=4.
  WriteText(path, ReadText(path) + "j=4\n");
  IniWriteString(path, "a", "k", "5");
  EXPECT_EQ(ReadText(path), "[a]\nk=5\nj=4\n");
}

TEST(IniFile, UnreadableOrMissingFilesGiveTheDefault) {
  TempDir dir;
  WriteText(dir / "empty.ini", "");
  WriteText(dir / "cut.ini", "[a]\nk=12");  // cut off before the line end
  for (const std::string& path : {dir / "missing.ini", dir.Path(), dir / "empty.ini"}) {
    EXPECT_EQ(IniReadString(path, "a", "k", "d"), "d") << path;
    EXPECT_EQ(IniReadInteger(path, "a", "k", 9), 9) << path;
  }
  EXPECT_EQ(IniReadInteger(dir / "cut.ini", "a", "k", 9), 12);
}

TEST(IniFile, LargeFileIsReadAndKeptWhole) {
  TempDir dir;
  const std::string path = dir / "big.ini";
  std::string text = "[a]\r\n";
  const std::string comment = "; a comment line the program does not write\r\n";
  while (text.size() + comment.size() + 5 <= IniFileLimit) text += comment;
  // The 5 in the loop's condition is the length of this line, which keeps the file within
  // IniFileLimit. The key comes last, so a read that stopped early would miss it.
  text += "k=1\r\n";
  WriteText(path, text);
  EXPECT_EQ(IniReadInteger(path, "a", "k", 0), 1);
  IniWriteInteger(path, "a", "k", 7);
  text.replace(text.size() - 3, 1, "7");
  EXPECT_EQ(ReadText(path), text);
}

// A file beyond the limit (an endless one, a huge sparse one) is not read:
// reading gives the defaults, writing refuses to touch it.
TEST(IniFile, FileBeyondTheLimitIsNotRead) {
  TempDir dir;
  const std::string path = dir / "huge.ini";
  // The limit itself still fits and one byte more does not. The last size is 2^32, which a size
  // cut to 32 bits would take for 0.
  for (const size_t size : {IniFileLimit, IniFileLimit + 1, size_t{1} << 32}) {
    SCOPED_TRACE(size);
    std::filesystem::remove(path);
    WriteText(path, "[a]\nk=1\n");
    std::filesystem::resize_file(path, size);  // sparse beyond the first line
    const bool fits = size <= IniFileLimit;
    EXPECT_EQ(IniReadInteger(path, "a", "k", 9), fits ? 1 : 9);
    if (fits) {
      EXPECT_EQ(IniReadFile(path)->size(), size);
      continue;
    }
    try {
      IniReadFile(path);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.what(), "File too large: " + path);
    }
    try {
      IniWriteInteger(path, "a", "k", 2);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.what(), UnableToWrite(path));
    }
    EXPECT_EQ(std::filesystem::file_size(path), size);
    std::ifstream in(path, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, "[a]\nk=1\n");
  }
}

TEST(IniFile, WriteCreatesTheFileAndKeepsOddBytes) {
  TempDir dir;
  const std::string path = dir / "new.ini";
  IniWriteString(path, "s", "k", "v");
  EXPECT_EQ(ReadText(path), "[s]\r\nk=v\r\n");

  using namespace std::string_literals;
  // The s suffix keeps the full length; a plain literal would end at the zero byte. That k is
  // replaced in place also shows that [s] is found behind the three leading bytes.
  const std::string odd = "\xEF\xBB\xBF[s]\r\n\tx=\xE8\xE6\x9A\r\n\0z=1\r\nk=v\r\n   \r\n"s;
  WriteText(path, odd);
  IniWriteString(path, "s", "k", "w");
  std::string expected = odd;
  expected.replace(expected.find("k=v"), 3, "k=w");
  EXPECT_EQ(ReadText(path), expected);
}

TEST(IniFile, WriteKeepsPermissionsAndFollowsLinks) {
  TempDir dir;
  const std::string path = dir / "real.ini";
  WriteText(path, "[s]\nk=1\n");
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so a mode that was
  // not carried over would show.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::filesystem::create_symlink(path, dir / "link.ini");
  IniWriteInteger(dir / "link.ini", "s", "k", 2);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(ReadText(path), "[s]\nk=2\n");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(IniFile, FailedWriteSaysUnableToWriteAndChangesNothing) {
  TempDir dir;
  WriteText(dir / "plain", "x");
  WriteText(dir / "t.ini", "[s]\nk=1\n");
  std::filesystem::create_directory(dir / "folder.ini");
  const struct {
    std::string path;
    std::string value;
  } cases[] = {
      {dir / "plain/t.ini", "1"},  // the folder is a regular file
      {dir / "folder.ini", "1"},   // a folder where the file should be
      {dir / "nofolder/t.ini", "1"},
      {dir / "t.ini", "a\r\nb=2"},  // a line end would make a line of its own
  };
  for (const auto& c : cases) {
    try {
      IniWriteString(c.path, "s", "k", c.value);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const IoError& e) {
      EXPECT_EQ(e.what(), UnableToWrite(c.path));
    }
  }
  EXPECT_EQ(ReadText(dir / "t.ini"), "[s]\nk=1\n");
  EXPECT_EQ(ReadText(dir / "plain"), "x");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.ini"));
}

}  // namespace
}  // namespace lurak
