// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "media/Settings.h"
#include "media/Version.h"
#include "tests/rom/ScreenText.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace lurak {
namespace {

namespace fs = std::filesystem;
using romtest::ScreenFromBmp;
using romtest::ScreenText;
using test::ProgramResult;
using test::ReadBytes;
using test::ReadText;
using test::RunProgram;
using test::TempDir;

// An environment variable set for the test's lifetime, then put back.
class ScopedEnv {
 public:
  // Keeps the pointer to the name, not a copy, so the name must outlive the object; the tests pass
  // literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied at once, because setenv may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly over a newer value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  // Empty when the variable was not set, which differs from set to an empty string: the destructor
  // then removes it.
  std::optional<std::string> old_;
};

// One installation for all the tests, made read-only; put back to writable
// at the end so that the scratch folder can go.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir;
    fs::create_directories(Work());
    const ProgramResult r = RunProgram(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", Prefix()}, Work());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    fs::permissions(Prefix(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    for (const auto& e : fs::recursive_directory_iterator(Prefix()))
      fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove | fs::perm_options::nofollow);
  }
  static void TearDownTestSuite() {
    fs::permissions(Prefix(), fs::perms::owner_write, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(Prefix()))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow);
    delete root_;
    root_ = nullptr;
  }
  static std::string Prefix() { return *root_ / "prefix"; }
  static std::string Work() { return *root_ / "work"; }
  // The build's install folders (GNUInstallDirs, relative to the prefix).
  static std::string Bin(const std::string& name) { return Prefix() + "/" INSTALL_BINDIR "/" + name; }
  static std::string Share(const std::string& name) { return Prefix() + "/" INSTALL_DATAROOTDIR "/" + name; }
  static std::string Data(const std::string& name) { return Prefix() + "/" INSTALL_DATA_DIR "/" + name; }
  static std::string Doc(const std::string& name) { return Prefix() + "/" INSTALL_DOCDIR "/" + name; }
  static std::string Man(const std::string& page) { return Prefix() + "/" INSTALL_MANDIR "/man6/" + page + ".6.gz"; }
  static ProgramResult Run(const std::string& program, const std::vector<std::string>& args) {
    return RunProgram(program, args, Work());
  }
  // A gzipped file's text; empty when gzip refuses it.
  static std::string Unzipped(const std::string& file) {
    const ProgramResult r = Run(GZIP_PROGRAM, {"-dc", file});
    return r.status == 0 ? r.out : std::string();
  }

 private:
  // A pointer, so that the folder is made and removed with the suite and not at program start and
  // exit.
  static TempDir* root_;
};

TempDir* Installed::root_ = nullptr;

TEST_F(Installed, PutsTheProgramsDataDesktopFilesAndDocumentsInPlace) {
  std::vector<std::string> files = {
      Bin("lurak-run"), Bin("lurak-tap"), Data("lurak-bas.rom"), Data("lurak-crt.rom"), Data("lurak.lbl"),
      Data("demo.tap"), Share("applications/" APP_ID ".desktop"), Share("metainfo/" APP_ID ".metainfo.xml"),
      Share("mime/packages/" APP_ID ".xml"), Share("icons/hicolor/scalable/apps/" APP_ID ".svg"), Man("lurak-emulator"),
      Man("lurak-run"), Man("lurak-tap"), Doc("README.md"), Doc("changelog.gz"), Doc("copyright"), Doc("docs/basic.md"),
      Doc("docs/monitor.md"), Doc("docs/tape-format.md"), Doc("docs/debugger.md"),
      // The install brought the prefix's databases up to date.
      Share("mime/mime.cache"), Share("applications/mimeinfo.cache")};
#ifdef LURAK_WITH_UI
  files.push_back(Bin("lurak-emulator"));
#endif
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string s = std::to_string(size);
    files.push_back(Share("icons/hicolor/" + s + "x" + s + "/apps/" APP_ID ".png"));
  }
  for (const std::string& f : files) EXPECT_TRUE(fs::is_regular_file(f)) << f;
  // Nothing beside the programs that would make their folder portable.
  EXPECT_FALSE(fs::exists(Bin("LurakEmulator.ini")));
  // A PNG icon is the size its folder says.
  const std::vector<uint8_t> png = ReadBytes(Share("icons/hicolor/48x48/apps/" APP_ID ".png"));
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png[19], 48);
  EXPECT_EQ(png[23], 48);
}

TEST_F(Installed, DesktopEntryAndMetainfoAreValid) {
  const std::string desktop = Share("applications/" APP_ID ".desktop");
  const ProgramResult d = Run(DESKTOP_FILE_VALIDATE, {desktop});
  EXPECT_EQ(d.status, 0) << d.out << d.err;
  EXPECT_EQ(d.out + d.err, "");
  // The entry hands the program one file, which its command line takes,
  // and opens both file types.
  const std::string entry = ReadText(desktop);
  EXPECT_NE(entry.find("\nExec=lurak-emulator %f\n"), std::string::npos);
  EXPECT_NE(entry.find("\nMimeType=application/x-lurak-tape;application/x-lurak-snapshot;\n"), std::string::npos);
  const ProgramResult a = Run(APPSTREAMCLI, {"validate", "--no-net", Share("metainfo/" APP_ID ".metainfo.xml")});
  EXPECT_EQ(a.status, 0) << a.out << a.err;
  EXPECT_NE(ReadText(Share("metainfo/" APP_ID ".metainfo.xml")).find("<project_license>MIT</project_license>"),
            std::string::npos);
}

// Debian's rule for man pages and changelogs: gzip -9n, so no file name and
// no time in the header (the same bytes at every build) and the most
// compression.
TEST_F(Installed, ManPagesAndChangelogAreGzippedWithoutNameOrTime) {
  for (const std::string& file : {Man("lurak-emulator"), Man("lurak-run"), Man("lurak-tap"), Doc("changelog.gz")}) {
    const std::vector<uint8_t> gz = ReadBytes(file);
    ASSERT_GE(gz.size(), 10u) << file;
    EXPECT_EQ(gz[0], 0x1F) << file;
    EXPECT_EQ(gz[1], 0x8B) << file;
    EXPECT_EQ(gz[3] & 0x08, 0) << file << ": names the file";
    EXPECT_EQ(gz[4] | gz[5] | gz[6] | gz[7], 0) << file << ": holds a time";
    EXPECT_EQ(gz[8], 2) << file << ": not compressed with -9";
    EXPECT_FALSE(Unzipped(file).empty()) << file;
  }
}

// The man pages name this install's folders: the data folder and the
// documents they point to.
TEST_F(Installed, ManPagesPointToTheDocumentsAndDataOfThisInstall) {
  const std::string docs = Doc("");
  const std::string data = Data("");
  for (const char* page : {"lurak-emulator", "lurak-run", "lurak-tap"}) {
    const std::string text = Unzipped(Man(page));
    EXPECT_NE(text.find(docs), std::string::npos) << page << " does not name " << docs;
    EXPECT_EQ(text.find("@LURAK_"), std::string::npos) << page << ": a placeholder was left";
  }
  EXPECT_NE(Unzipped(Man("lurak-emulator")).find(data), std::string::npos);
  // Every folder a page names exists.
  EXPECT_TRUE(fs::is_directory(docs));
  EXPECT_TRUE(fs::is_directory(data));
}

// The changelog is CHANGELOG.md in Debian's form, newest entry first, which
// dpkg reads as the package's version; the copyright file is the licence in
// Debian's machine-readable form.
TEST_F(Installed, ChangelogAndCopyrightInDebiansForms) {
  const std::string changelog = Work() + "/changelog";
  test::WriteText(changelog, Unzipped(Doc("changelog.gz")));
  const ProgramResult v = Run(DPKG_PARSECHANGELOG, {"-l", changelog, "-S", "Version"});
  EXPECT_EQ(v.status, 0) << v.err;
  EXPECT_EQ(v.out, std::string(ProgramVersion) + "\n");
  EXPECT_EQ(v.err, "");
  const std::string text = ReadText(changelog);
  EXPECT_EQ(text.rfind(std::string("lurak-emulator (") + ProgramVersion + ") unstable; urgency=medium\n\n  * ", 0), 0u)
      << text;

  const std::string copyright = ReadText(Doc("copyright"));
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 20"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find(" The Lurak emulator authors\nLicense: Expat\n"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted, free of charge,"), std::string::npos);
  EXPECT_NE(copyright.find("\n .\n THE SOFTWARE IS PROVIDED \"AS IS\""), std::string::npos) << copyright;
}

// Another program's tape type that claims *.tap by its name alone, at the
// default weight, as other tape formats' packages do.
constexpr const char* OtherTapeXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-other-tape">
    <comment>Another computer's tape</comment>
    <glob pattern="*.tap"/>
  </mime-type>
</mime-info>
)";

// What the desktop makes of our files against this machine's whole MIME
// database (shared-mime-info's own files claim *.dmp for network captures)
// and another program's *.tap, seen by the tools behind xdg-mime and
// xdg-open (GIO, and File::MimeInfo's mimetype): once with every package
// file in one database, as the Debian package's install makes it, and once
// with the prefix's own database before the system's, as an install into a
// prefix leaves it.
TEST_F(Installed, TapesAndSnapshotsAreKnownAgainstTheSystemsMimeDatabase) {
  const std::string system = "/usr/share/mime/packages";
  ASSERT_TRUE(fs::is_regular_file(system + "/freedesktop.org.xml"));
  const std::string other = Work() + "/other", merged = Work() + "/merged";
  fs::create_directories(other + "/mime/packages");
  test::WriteText(other + "/mime/packages/other-tape.xml", OtherTapeXml);
  fs::create_directories(merged + "/mime/packages");
  for (const auto& e : fs::directory_iterator(system))
    if (e.path().extension() == ".xml")
      fs::copy_file(e.path(), merged + "/mime/packages/" + e.path().filename().string());
  fs::copy_file(other + "/mime/packages/other-tape.xml", merged + "/mime/packages/other-tape.xml");
  fs::copy_file(Share("mime/packages/" APP_ID ".xml"), merged + "/mime/packages/" APP_ID ".xml");
  for (const std::string& db : {other, merged}) {
    const ProgramResult r = Run(UPDATE_MIME_DATABASE, {db + "/mime"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("rror"), std::string::npos) << r.err;
  }

  // Our files under their names and without, and a network capture.
  const std::string files = Work() + "/files/";
  fs::create_directories(files);
  fs::copy_file(Data("demo.tap"), files + "demo.tap");
  fs::copy_file(Data("demo.tap"), files + "tape");
  const ProgramResult saved = Run(Bin("lurak-run"), {"--cycles", "200000", "--save-snapshot", files + "state.dmp"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  fs::copy_file(files + "state.dmp", files + "state");
  // A capture file's header: version 2.4, 65535-byte packets, Ethernet.
  const std::vector<uint8_t> pcap = {0xD4, 0xC3, 0xB2, 0xA1, 2,    0,    4, 0, 0, 0, 0, 0,
                                     0,    0,    0,    0,    0xFF, 0xFF, 0, 0, 1, 0, 0, 0};
  test::WriteBytes(files + "capture", pcap);
  test::WriteBytes(files + "capture.dmp", pcap);

  struct Case {
    const char* file;
    const char* type;
    bool byName;  // mimetype answers by the name first; GIO by the content
  };
  const Case cases[] = {
      {"demo.tap", "application/x-lurak-tape", true},      {"tape", "application/x-lurak-tape", true},
      {"state.dmp", "application/x-lurak-snapshot", true}, {"state", "application/x-lurak-snapshot", true},
      {"capture", "application/vnd.tcpdump.pcap", true},   {"capture.dmp", "application/vnd.tcpdump.pcap", false}};
  const std::string layered = Share("") + ":" + other + ":/usr/share";
  ScopedEnv home("HOME", Work()), dataHome("XDG_DATA_HOME", Work() + "/nothing"), vfs("GIO_USE_VFS", "local");
  for (const std::string& dirs : {merged, layered}) {
    ScopedEnv search("XDG_DATA_DIRS", dirs);
    for (const Case& c : cases) {
      const ProgramResult g = Run(GIO, {"info", "-a", "standard::content-type", files + c.file});
      EXPECT_NE(g.out.find(std::string("standard::content-type: ") + c.type + "\n"), std::string::npos)
          << "gio, " << c.file << " in " << dirs << ":\n"
          << g.out << g.err;
      if (!c.byName) continue;
      const ProgramResult t = Run(MIMETYPE, {"-b", files + c.file});
      EXPECT_EQ(t.out, std::string(c.type) + "\n") << "mimetype, " << c.file << " in " << dirs << ": " << t.err;
    }
  }
#ifdef LURAK_WITH_UI
  // Both types open the program: its desktop entry is theirs (TryExec
  // finds the program on the PATH).
  ScopedEnv search("XDG_DATA_DIRS", layered);
  const char* path = std::getenv("PATH");
  ScopedEnv programs("PATH", Bin("") + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  for (const char* type : {"application/x-lurak-tape", "application/x-lurak-snapshot"}) {
    const ProgramResult m = Run(GIO, {"mime", type});
    EXPECT_NE(m.out.find(APP_ID ".desktop"), std::string::npos) << type << ":\n" << m.out << m.err;
  }
#endif
}

// The installed runner in installed mode: a scratch home and config folder,
// the settings created there on the free ROM, which boots into BASIC.
TEST_F(Installed, RunnerCreatesTheSettingsInTheConfigFolderAndBoots) {
  const std::string home = Work() + "/home", config = Work() + "/config";
  fs::create_directories(home);
  ScopedEnv h("HOME", home), x("XDG_CONFIG_HOME", config);
  const std::string shot = Work() + "/boot.bmp";
  const ProgramResult r =
      Run(Bin("lurak-run"), {"--cycles", "3000000", "--type", "PRINT 6*7\\n", "--screenshot", shot});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(config + "/lurak/LurakEmulator.ini"), FreeRomSettingsText);
  EXPECT_EQ(fs::status(config + "/lurak").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(home));

  const std::vector<uint8_t> crt = ReadBytes(Data("lurak-crt.rom"));
  ASSERT_GE(crt.size(), 0x100u + 96 * 8);
  const std::vector<uint8_t> font(crt.begin() + 0x100, crt.begin() + 0x100 + 96 * 8);
  const std::vector<std::string> rows = ScreenText(ScreenFromBmp(ReadBytes(shot)), font);
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  EXPECT_NE(text.find("LURAK BASIC"), std::string::npos) << text;
  EXPECT_NE(text.find("READY"), std::string::npos) << text;
  EXPECT_NE(text.find("\n42"), std::string::npos) << text;

  // The next start reads the file it made and leaves it as it is.
  const ProgramResult again = Run(Bin("lurak-run"), {"--cycles", "100000"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadText(config + "/lurak/LurakEmulator.ini"), FreeRomSettingsText);
}

// Each installed program starts from its installed path and says the
// build's version, as do the man pages and the AppStream data.
TEST_F(Installed, ProgramsManPagesAndMetainfoShowTheOneVersion) {
  const std::string version = ProgramVersion;
  std::vector<std::pair<std::string, std::string>> programs = {
      {"lurak-run", "lurak-run (Lurak emulator) " + version + "\n"},
      {"lurak-tap", "lurak-tap (Lurak emulator) " + version + "\n"}};
#ifdef LURAK_WITH_UI
  programs.push_back({"lurak-emulator", "Lurak emulator - verzija " + version + "\n"});
#endif
  for (const auto& [program, line] : programs) {
    const ProgramResult r = Run(Bin(program), {"--version"});
    EXPECT_EQ(r.status, 0) << program << r.err;
    EXPECT_EQ(r.out, line) << program;
    EXPECT_EQ(r.err, "") << program;
  }
  for (const char* page : {"lurak-emulator", "lurak-run", "lurak-tap"}) {
    const std::string text = Unzipped(Man(page));
    EXPECT_NE(text.find("\" \"Lurak emulator " + version + "\" "), std::string::npos) << page;
  }
  const std::string metainfo = ReadText(Share("metainfo/" APP_ID ".metainfo.xml"));
  EXPECT_NE(metainfo.find("<release version=\"" + version + "\" date=\""), std::string::npos) << metainfo;
}

// The Debian package of this build, packed by CPack as scripts/package.sh
// packs it: lintian finds no error and no warning in it (what remains are
// infos, among them the hardening a build without dpkg-buildflags lacks),
// and it holds the files Debian asks for.
TEST(Package, LintianFindsNoErrorOrWarning) {
  TempDir dir;
  const ProgramResult packed = RunProgram(
      CPACK_PROGRAM, {"--config", BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", dir.Path()}, dir.Path());
  ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
  std::string deb;
  for (const auto& e : fs::directory_iterator(dir.Path()))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << packed.out;
  EXPECT_EQ(fs::path(deb).filename().string(), std::string("lurak-emulator_") + ProgramVersion + "_amd64.deb");

  const ProgramResult lint = RunProgram(LINTIAN, {"--no-cfg", deb}, dir.Path());
  std::string complaints;
  size_t at = 0;
  while (at < lint.out.size()) {
    const size_t end = lint.out.find('\n', at);
    const std::string line = lint.out.substr(at, end - at);
    if (line.starts_with("E: ") || line.starts_with("W: ")) complaints += line + "\n";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  EXPECT_EQ(complaints, "") << lint.out << lint.err;
  EXPECT_NE(lint.status, -1) << lint.err;

  const auto field = [&](const char* name) { return RunProgram(DPKG_DEB, {"-f", deb, name}, dir.Path()).out; };
  // Emulators are in otherosfs; what lies in /usr/games in games.
  const std::string bin = INSTALL_BINDIR;
  EXPECT_EQ(field("Section"), bin == "games" || bin.ends_with("/games") ? "games\n" : "otherosfs\n");
  EXPECT_EQ(field("Maintainer"), LURAK_MAINTAINER "\n");
  EXPECT_EQ(field("Version"), std::string(ProgramVersion) + "\n");
  const std::string contents = RunProgram(DPKG_DEB, {"-c", deb}, dir.Path()).out;
  for (const char* file : {"./usr/share/doc/lurak-emulator/copyright", "./usr/share/doc/lurak-emulator/changelog.gz",
                           "./usr/share/doc/lurak-emulator/README.md", "./usr/share/man/man6/lurak-run.6.gz",
                           "./usr/share/mime/packages/" APP_ID ".xml"})
    EXPECT_NE(contents.find(std::string(" ") + file + "\n"), std::string::npos) << file << "\n" << contents;
  // The prefix's databases are the system's business in a package.
  EXPECT_EQ(contents.find("mime.cache"), std::string::npos) << contents;
}

}  // namespace
}  // namespace lurak
