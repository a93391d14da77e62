// The RAVEX_* settings and the program's own path.
#include <gtest/gtest.h>

#include <map>

#include "platform/cp866.h"
#include "platform/host/env_config.h"
#include "platform/host/program_path.h"

namespace ravex::platform::host {
namespace {

// A mount as RAVEX_DRIVES would write it, to compare and print.
std::string Text(const DriveMount& d) {
  // Gives the drive letter, '=', the host directory, and ',ro' only when read-only, so two mounts
  // print equal only when all three fields match.
  return std::string(1, d.letter) + "=" + d.hostDir + (d.readOnly ? ",ro" : "");
}
// Turns a whole list into text so a failed EXPECT_EQ shows each mount readably.
std::vector<std::string> Text(const std::vector<DriveMount>& drives) {
  std::vector<std::string> out;
  for (const auto& d : drives) out.push_back(Text(d));
  return out;
}

// Entries are split on ';' and empty entries are skipped. Letters are upper-cased, spaces around
// parts are trimmed, and a flag is accepted in any case. Relative directories are resolved against
// "/home/user" and normalised for a trailing slash, '.' and '..'. A directory that does not exist
// is still accepted.
TEST(HostEnvDrives, GoodEntries) {
  struct Case {
    std::string value;
    std::vector<DriveMount> drives;
  };
  const Case cases[] = {
      {"A=/media/floppy,ro;C=/srv/dos/c",
       {{'A', "/media/floppy", true}, {'C', "/srv/dos/c", false}}},
      {"c=/srv/c", {{'C', "/srv/c", false}}},
      {" C = /srv/c , RO ; ", {{'C', "/srv/c", true}}},
      {"D=/srv/d,rw;;E=/srv/e/", {{'D', "/srv/d", false}, {'E', "/srv/e", false}}},
      {"C=sub/dir", {{'C', "/home/user/sub/dir", false}}},
      {"C=.", {{'C', "/home/user", false}}},
      {"C=/srv/x/../y", {{'C', "/srv/y", false}}},
      {"Z=/", {{'Z', "/", false}}},
      {"C=/does/not/exist", {{'C', "/does/not/exist", false}}},  // a drive that is not ready
  };
  for (const auto& c : cases) {
    std::vector<DriveMount> drives;
    std::string error;
    EXPECT_TRUE(ParseDrives(c.value, "/home/user", drives, error)) << c.value << ": " << error;
    EXPECT_EQ(Text(drives), Text(c.drives)) << c.value;
  }
}

// Each bad value must fail with a one-line error that names RAVEX_DRIVES and quotes the offending
// entry, or says "no drive" for a lone ';'. A letter repeated in another case counts as bad, so c
// after C is the one quoted.
TEST(HostEnvDrives, BadEntryIsNamedInOneLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"C", "\"C\""},
      {"C:/srv/c", "\"C:/srv/c\""},
      {"CD=/srv", "\"CD=/srv\""},
      {"1=/srv", "\"1=/srv\""},
      {"C=", "\"C=\""},
      {"C=,ro", "\"C=,ro\""},
      {"C=/srv,rx", "\"rx\""},
      {"A=/a;C=/srv/c;c=/other", "\"c=/other\""},
      {";", "no drive"},
  };
  for (const auto& [value, named] : cases) {
    std::vector<DriveMount> drives;
    std::string error;
    EXPECT_FALSE(ParseDrives(value, "/", drives, error)) << value;
    EXPECT_NE(error.find("RAVEX_DRIVES"), std::string::npos) << error;
    EXPECT_NE(error.find(named), std::string::npos) << value << " -> " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A good version is a non-zero major of one or two digits, a dot and exactly two minor digits, so
// 4.00 reads as {4,0}. Any other shape fails, and the error quotes the input.
TEST(HostEnvSettings, VersionForms) {
  const std::pair<std::string, DosVersion> good[] = {{"3.20", {3, 20}},
                                                     {"6.22", {6, 22}},
                                                     {"7.10", {7, 10}},
                                                     {"4.00", {4, 0}},
                                                     {"10.05", {10, 5}}};
  for (const auto& [text, v] : good) {
    DosVersion out{};
    std::string error;
    ASSERT_TRUE(ParseDosVersion(text, out, error)) << text;
    EXPECT_EQ(out.major, v.major) << text;
    EXPECT_EQ(out.minor, v.minor) << text;
  }
  for (const std::string bad : {"7", "7.1", "7.100", "7.", ".10", "x.10", "7.1a", "0.10", "-1.10",
                                "123.10", "7,10", " 7.10"}) {
    DosVersion out{};
    std::string error;
    EXPECT_FALSE(ParseDosVersion(bad, out, error)) << bad;
    EXPECT_NE(error.find("\"" + bad + "\""), std::string::npos) << error;
  }
}

// Only plain decimal digits up to UINT64_MAX are accepted; one past it fails, as do signs, units,
// hex and exponents. The good cases seed out with 1, so parsing "0" must actually store the zero.
TEST(HostEnvSettings, HeapLimitIsAByteCount) {
  const std::pair<std::string, uint64_t> good[] = {
      {"0", 0}, {"65536", 65536}, {"18446744073709551615", UINT64_MAX}};
  for (const auto& [text, n] : good) {
    uint64_t out = 1;
    std::string error;
    ASSERT_TRUE(ParseHeapLimit(text, out, error)) << text;
    EXPECT_EQ(out, n);
  }
  for (const std::string bad : {"-1", "1k", "64 KB", "0x100", "18446744073709551616", "1e6"}) {
    uint64_t out = 0;
    std::string error;
    EXPECT_FALSE(ParseHeapLimit(bad, out, error)) << bad;
    EXPECT_NE(error.find("\"" + bad + "\""), std::string::npos) << error;
  }
}

// Display names are accepted in mixed case. A boot drive is one letter with an optional colon and
// is upper-cased. A program path needs a drive, a backslash and a name; it is upper-cased and
// converted to CP866, and a character with no CP866 form makes it fail.
TEST(HostEnvSettings, DisplayBootDriveAndProgramPath) {
  Adapter adapter{};
  char boot = 0;
  std::string path, error;
  EXPECT_TRUE(ParseDisplay("mono", adapter, error) && adapter == Adapter::kMdaMono);
  EXPECT_TRUE(ParseDisplay("Colour", adapter, error) && adapter == Adapter::kVgaColour);
  EXPECT_FALSE(ParseDisplay("vga", adapter, error));
  EXPECT_NE(error.find("\"vga\""), std::string::npos);

  EXPECT_TRUE(ParseBootDrive("a", boot, error) && boot == 'A');
  EXPECT_TRUE(ParseBootDrive("D:", boot, error) && boot == 'D');
  for (const char* bad : {"AB", "1", "C:\\"}) EXPECT_FALSE(ParseBootDrive(bad, boot, error)) << bad;

  EXPECT_TRUE(ParseProgramPath("a:\\ravexcm.exe", path, error));
  EXPECT_EQ(path, "A:\\RAVEXCM.EXE");
  EXPECT_TRUE(ParseProgramPath("C:\\АНТИ\\RAVEXCM.EXE", path, error));
  EXPECT_EQ(path, std::string(CP866("C:\\АНТИ\\RAVEXCM.EXE")));
  for (const char* bad : {"RAVEXCM.EXE", "A:RAVEXCM.EXE", "A:\\", "\xf0\x9f\x98\x80:\\X"})
    EXPECT_FALSE(ParseProgramPath(bad, path, error)) << bad;
}

// Stands in for the process environment, with names looked up in a map. The callback from Lookup
// captures this, so the Env must outlive every call to it.
class Env {
 public:
  Env(std::initializer_list<std::pair<const std::string, std::string>> vars) : vars_(vars) {}
  EnvLookup Lookup() const {
    return [this](const char* name) -> std::optional<std::string> {
      const auto it = vars_.find(name);
      return it == vars_.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
  }

 private:
  std::map<std::string, std::string> vars_;
};

// With nothing set, the only mount is C: on the working directory, and the version is 7.10. C: is
// both boot and current drive, the adapter is colour VGA, and every optional setting stays empty.
TEST(HostEnvSettings, DefaultsMountTheCurrentDirectoryAsC) {
  HostSettings s;
  std::string error;
  ASSERT_TRUE(ParseHostSettings(Env{}.Lookup(), "/work/dir", s, error)) << error;
  ASSERT_EQ(s.dos.drives.size(), 1u);
  EXPECT_EQ(Text(s.dos.drives[0]), "C=/work/dir");
  EXPECT_EQ(s.dos.version.major, 7);
  EXPECT_EQ(s.dos.version.minor, 10);
  EXPECT_EQ(s.dos.bootDrive, 'C');
  EXPECT_EQ(s.dos.currentDrive, 'C');
  EXPECT_EQ(s.adapter, Adapter::kVgaColour);
  EXPECT_FALSE(s.heapLimit);
  EXPECT_FALSE(s.programPath);
  EXPECT_FALSE(s.keysFile);
  EXPECT_FALSE(s.screenFile);
}

// The current drive is A: here because /elsewhere lies inside neither mount, so the boot drive is
// used.
TEST(HostEnvSettings, EveryVariableIsRead) {
  const Env env{{"RAVEX_DRIVES", "A=/fl,ro;C=/c"}, {"RAVEX_DOS_VERSION", "6.22"},
                {"RAVEX_BOOT_DRIVE", "A"},         {"RAVEX_DISPLAY", "mono"},
                {"RAVEX_HEAP_LIMIT", "300000"},    {"RAVEX_PROGRAM_PATH", "A:\\RAVEXCM.EXE"},
                {"RAVEX_KEYS", "/tmp/keys"},       {"RAVEX_SCREEN", "/tmp/screen"}};
  HostSettings s;
  std::string error;
  ASSERT_TRUE(ParseHostSettings(env.Lookup(), "/elsewhere", s, error)) << error;
  EXPECT_EQ(s.dos.drives.size(), 2u);
  EXPECT_EQ(s.dos.version.major, 6);
  EXPECT_EQ(s.dos.version.minor, 22);
  EXPECT_EQ(s.dos.bootDrive, 'A');
  EXPECT_EQ(s.dos.currentDrive, 'A');  // started from the boot floppy
  EXPECT_EQ(s.adapter, Adapter::kMdaMono);
  EXPECT_EQ(s.heapLimit, 300000u);
  EXPECT_EQ(s.programPath, "A:\\RAVEXCM.EXE");
  EXPECT_EQ(s.keysFile, "/tmp/keys");
  EXPECT_EQ(s.screenFile, "/tmp/screen");
}

// Each bad value is set on its own; the error must start with the variable's name and contain the
// value.
TEST(HostEnvSettings, BadVariableFailsNamingIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"RAVEX_DRIVES", "C"},    {"RAVEX_DOS_VERSION", "7.1"}, {"RAVEX_BOOT_DRIVE", "CC"},
      {"RAVEX_DISPLAY", "cga"}, {"RAVEX_HEAP_LIMIT", "lots"}, {"RAVEX_PROGRAM_PATH", "x.exe"}};
  for (const auto& [name, value] : cases) {
    const Env env{{name, value}};
    HostSettings s;
    std::string error;
    EXPECT_FALSE(ParseHostSettings(env.Lookup(), "/", s, error)) << name;
    EXPECT_EQ(error.rfind(name, 0), 0u) << error;
    EXPECT_NE(error.find(value), std::string::npos) << error;
  }
}

// Picks the mount with the deepest directory holding the working directory, matched on whole path
// components. Otherwise it takes the given letter if that is mounted. With Q unmounted the result
// here is C, and with E as the only mount it is E.
TEST(HostEnvSettings, StartingDrive) {
  const std::vector<DriveMount> drives{
      {'A', "/fl", true}, {'C', "/srv/c", false}, {'D', "/srv/c/d", false}};
  EXPECT_EQ(StartingDrive(drives, "/srv/c", 'C'), 'C');
  EXPECT_EQ(StartingDrive(drives, "/srv/c/d/x", 'C'), 'D');  // the deepest drive holding cwd
  EXPECT_EQ(StartingDrive(drives, "/srv/cc", 'A'), 'A');     // not inside /srv/c
  EXPECT_EQ(StartingDrive(drives, "/tmp", 'C'), 'C');
  EXPECT_EQ(StartingDrive(drives, "/tmp", 'Q'), 'C');
  EXPECT_EQ(StartingDrive({{'E', "/e", false}}, "/tmp", 'C'), 'E');
}

// A program inside a mount gets that drive's letter and the rest of its host path in backslashes,
// upper-cased and in CP866. The deepest mount wins, so a program under /srv/c/d is on D:, and no
// extra drive is made.
TEST(HostProgramPath, InsideADriveIsItsDosPath) {
  const std::vector<DriveMount> drives{{'C', "/srv/c", false}, {'D', "/srv/c/d", false}};
  const ProgramLocation a = LocateProgram("/srv/c/bin/ravexcm", drives);
  EXPECT_EQ(a.dosPath, "C:\\BIN\\RAVEXCM");
  EXPECT_FALSE(a.extraDrive);
  EXPECT_EQ(LocateProgram("/srv/c/d/Tools/rcm.exe", drives).dosPath, "D:\\TOOLS\\RCM.EXE");
  EXPECT_EQ(LocateProgram("/srv/c/антивирус/ravexcm", drives).dosPath,
            std::string(CP866("C:\\АНТИВИРУС\\RAVEXCM")));
  EXPECT_EQ(LocateProgram("/x/ravexcm", {{'C', "/", false}}).dosPath, "C:\\X\\RAVEXCM");
}

// A program outside every mount is reached through an extra read-only Z: on its host directory.
// Its name is upper-cased, and .EXE is added when it has no extension. A name that cannot be
// written in CP866 becomes RAVEXCM.EXE. If the user already mounted Z:, no extra drive is made.
TEST(HostProgramPath, OutsideTheDrivesIsOnZ) {
  const std::vector<DriveMount> drives{{'C', "/srv/c", false}};
  const ProgramLocation a = LocateProgram("/usr/local/bin/ravexcm", drives);
  EXPECT_EQ(a.dosPath, "Z:\\RAVEXCM.EXE");
  ASSERT_TRUE(a.extraDrive);
  EXPECT_EQ(Text(*a.extraDrive), "Z=/usr/local/bin,ro");
  EXPECT_EQ(LocateProgram("/opt/ravexchk", drives).dosPath, "Z:\\RAVEXCHK.EXE");
  EXPECT_EQ(LocateProgram("/opt/rcm.bin", drives).dosPath, "Z:\\RCM.BIN");
  // A name DOS cannot spell keeps the usual name.
  EXPECT_EQ(LocateProgram("/opt/\xf0\x9f\x98\x80", drives).dosPath, "Z:\\RAVEXCM.EXE");
  // /srv/cc is not inside /srv/c.
  EXPECT_EQ(LocateProgram("/srv/cc/ravexcm", drives).dosPath, "Z:\\RAVEXCM.EXE");
  const ProgramLocation z = LocateProgram("/opt/ravexcm", {{'Z', "/z", false}});
  EXPECT_EQ(z.dosPath, "Z:\\RAVEXCM.EXE");
  EXPECT_FALSE(z.extraDrive);  // Z: is the user's; it is not replaced
}

}  // namespace
}  // namespace ravex::platform::host
