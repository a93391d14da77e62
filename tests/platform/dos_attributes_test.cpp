// The attribute byte on the host (permission bit + user.DOSATTRIB) and the
// file time stamp.
#include "platform/host/dos_attributes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <ctime>

#include "dos_fixture.h"
#include "platform/dos_time.h"

namespace ravex::platform::host {
namespace {

// Reads up to 64 bytes of the DOS attribute xattr. It yields nullopt when getxattr fails, for
// example when the attribute is absent; otherwise it yields exactly the n bytes read, embedded
// NULs included.
std::optional<std::string> HostXattr(const fs::path& p) {
  char buf[64];
  const ssize_t n = ::getxattr(p.c_str(), kDosAttribXattr, buf, sizeof buf);
  if (n < 0) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

// The owner-write permission bit, which carries the DOS read-only bit on the host.
bool OwnerWritable(const fs::path& p) {
  return (fs::status(p).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// Parsing accepts "0x" or "0X" followed by one or two hex digits and ignores whatever follows a
// NUL. It rejects a missing prefix, no digits, a non-hex digit, three digits and empty text.
// Formatting writes no leading zero: 0x06 becomes "0x6".
TEST(DosAttribText, ParseAndFormat) {
  struct Case {
    std::string text;
    std::optional<uint8_t> value;
  } cases[] = {
      {"0x22", 0x22},
      {"0x2", 0x02},
      {"0X20", 0x20},
      {"0xff", 0xFF},
      {std::string("0x22\0\x01\x02", 7), 0x22},  // a binary tail after the NUL
      {"22", std::nullopt},
      {"0x", std::nullopt},
      {"0xg1", std::nullopt},
      {"0x123", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDosAttribText(c.text), c.value) << c.text;
  EXPECT_EQ(FormatDosAttribText(0x22), "0x22");
  EXPECT_EQ(FormatDosAttribText(0x20), "0x20");
  EXPECT_EQ(FormatDosAttribText(0x06), "0x6");
  EXPECT_EQ(FormatDosAttribText(0x00), "0x0");
}

class DosAttributes : public ::testing::Test {
 protected:
  DosFixture fx_;
  Dos& dos = fx_.dos();
  fs::path C(const char* name) { return fx_.Root('C') / name; }
};

TEST_F(DosAttributes, SetThenGetKeepsTheByteOnTheHost) {
  struct Case {
    uint8_t attr;
    std::optional<std::string> xattr;
    bool writable;
  } cases[] = {
      {0x20, std::nullopt, true},  // the default needs nothing kept
      {0x21, std::nullopt, false}, {0x22, "0x22", true}, {0x24, "0x24", true},
      {0x27, "0x27", false},       {0x06, "0x6", true},  {0x00, "0x0", true},
  };
  WriteHostFile(C("f.txt"), "x");
  for (const auto& c : cases) {
    // Set through an upper-case name and read through a lower-case one: both reach the host file
    // f.txt.
    ASSERT_EQ(dos.SetAttributes("C:\\F.TXT", c.attr), 0) << int(c.attr);
    uint8_t got = 0xEE;
    ASSERT_EQ(dos.GetAttributes("C:\\f.txt", got), 0);
    EXPECT_EQ(got, c.attr);
    EXPECT_EQ(HostXattr(C("f.txt")), c.xattr) << int(c.attr);
    EXPECT_EQ(OwnerWritable(C("f.txt")), c.writable) << int(c.attr);
  }
}

// Without a readable xattr, a plain file reads as 0x20 and one lacking write bits as 0x21. An
// xattr of "0x2" is taken exactly, with no archive bit added, while "hidden" does not parse, so it
// counts as absent. A directory and the drive root read as 0x10.
TEST_F(DosAttributes, HostFilesWithoutTheXattr) {
  WriteHostFile(C("plain.txt"), "x");
  WriteHostFile(C("locked.txt"), "x");
  fs::permissions(C("locked.txt"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  WriteHostFile(C("foreign.txt"), "x");
  ASSERT_EQ(::setxattr(C("foreign.txt").c_str(), kDosAttribXattr, "0x2", 3, 0), 0);
  WriteHostFile(C("junk.txt"), "x");
  ASSERT_EQ(::setxattr(C("junk.txt").c_str(), kDosAttribXattr, "hidden", 6, 0), 0);
  fs::create_directories(C("dir"));
  struct Case {
    const char* path;
    uint8_t attr;
  } cases[] = {
      {"C:\\PLAIN.TXT", 0x20}, {"C:\\LOCKED.TXT", 0x21}, {"C:\\FOREIGN.TXT", 0x02},
      {"C:\\JUNK.TXT", 0x20},  {"C:\\DIR", 0x10},        {"C:\\", 0x10},
  };
  for (const auto& c : cases) {
    uint8_t got = 0xEE;
    ASSERT_EQ(dos.GetAttributes(c.path, got), 0) << c.path;
    EXPECT_EQ(got, c.attr) << c.path;
  }
}

TEST_F(DosAttributes, DirectoriesKeepHiddenAndSystem) {
  fs::create_directories(C("dir"));
  // The xattr keeps the whole byte, directory bit included ("0x12"), while the directory stays
  // owner-writable.
  ASSERT_EQ(dos.SetAttributes("C:\\DIR", kAttrDirectory | kAttrHidden), 0);
  uint8_t got = 0;
  ASSERT_EQ(dos.GetAttributes("C:\\DIR", got), 0);
  EXPECT_EQ(got, kAttrDirectory | kAttrHidden);
  EXPECT_EQ(HostXattr(C("dir")), "0x12");
  EXPECT_TRUE(OwnerWritable(C("dir")));  // the host must still be able to use it
}

TEST_F(DosAttributes, Errors) {
  WriteHostFile(C("f.txt"), "x");
  struct Case {
    const char* path;
    uint8_t attr;
    uint16_t error;
  } cases[] = {
      {"C:\\F.TXT", kAttrVolume, kErrAccessDenied},
      {"C:\\F.TXT", kAttrDirectory, kErrAccessDenied},
      {"C:\\F.TXT", 0x40, kErrAccessDenied},
      {"C:\\NONE.TXT", kAttrArchive, kErrFileNotFound},
      {"C:\\NONE\\F.TXT", kAttrArchive, kErrPathNotFound},
  };
  for (const auto& c : cases) EXPECT_EQ(dos.SetAttributes(c.path, c.attr), c.error) << c.path;
  uint8_t got = 0;
  EXPECT_EQ(dos.GetAttributes("C:\\NONE.TXT", got), kErrFileNotFound);
  EXPECT_EQ(dos.GetAttributes("C:\\NONE\\F.TXT", got), kErrPathNotFound);
}

// Opening for read and closing changes nothing, while writing a byte adds the archive bit and
// keeps hidden.
TEST_F(DosAttributes, WritingAFileSetsItsArchiveBit) {
  WriteHostFile(C("f.txt"), "x");
  ASSERT_EQ(dos.SetAttributes("C:\\F.TXT", kAttrHidden), 0);
  int16_t h = -1;
  ASSERT_EQ(dos.Open("C:\\F.TXT", kAccessRead, h), 0);
  dos.Close(h);
  uint8_t got = 0;
  dos.GetAttributes("C:\\F.TXT", got);
  EXPECT_EQ(got, kAttrHidden);  // reading changes nothing
  ASSERT_EQ(dos.Open("C:\\F.TXT", kAccessReadWrite, h), 0);
  uint32_t done = 0;
  dos.Write(h, "y", 1, done);
  dos.Close(h);
  dos.GetAttributes("C:\\F.TXT", got);
  EXPECT_EQ(got, kAttrHidden | kAttrArchive);
}

TEST_F(DosAttributes, CreateGivesTheRequestedAttributes) {
  WriteHostFile(C("was.txt"), "x");
  ASSERT_EQ(::setxattr(C("was.txt").c_str(), kDosAttribXattr, "0x22", 4, 0), 0);
  // Creating over a file that had the xattr "0x22" with archive alone leaves no xattr behind,
  // since 0x20 needs none.
  EXPECT_EQ(fx_.Put("C:\\WAS.TXT", "new", kAttrArchive), 0);
  EXPECT_EQ(fx_.Put("C:\\SYS.BIN", "s", kAttrSystem | kAttrHidden), 0);
  uint8_t got = 0;
  dos.GetAttributes("C:\\WAS.TXT", got);
  EXPECT_EQ(got, kAttrArchive);
  EXPECT_EQ(HostXattr(C("was.txt")), std::nullopt);
  dos.GetAttributes("C:\\SYS.BIN", got);
  EXPECT_EQ(got, kAttrSystem | kAttrHidden | kAttrArchive);  // written, so archived
  int16_t h = -1;
  // A volume attribute cannot be given to a created file.
  EXPECT_EQ(dos.Create("C:\\VOL", kAttrVolume, h), kErrAccessDenied);
}

class DosFileTime : public DosAttributes {
 protected:
  // Opens the file for reading and reads its DOS time and date.
  DosStamp StampOf(const char* path) {
    int16_t h = -1;
    DosStamp s;
    EXPECT_EQ(dos.Open(path, kAccessRead, h), 0);
    EXPECT_EQ(dos.GetFileTime(h, s.time, s.date), 0);
    dos.Close(h);
    return s;
  }
  void SetHostTime(const fs::path& p, time_t t) {
    // Sets both the access and the modification time to t seconds, with 0 nanoseconds.
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  }
};

TEST_F(DosFileTime, SetThenGet) {
  WriteHostFile(C("f.txt"), "x");
  // Set and read back through a read-only handle; an unknown handle (99) gives kErrInvalidHandle
  // for both calls.
  const DosStamp stamp = PackDosStamp({1999, 12, 31, 12, 30, 44});
  int16_t h = -1;
  ASSERT_EQ(dos.Open("C:\\F.TXT", kAccessRead, h), 0);
  ASSERT_EQ(dos.SetFileTime(h, stamp.time, stamp.date), 0);
  DosStamp got;
  ASSERT_EQ(dos.GetFileTime(h, got.time, got.date), 0);
  dos.Close(h);
  EXPECT_EQ(got, stamp);
  // On the host it is that moment in local time.
  struct tm local {};
  // tm_year counts from 1900 and tm_mon from 0, and tm_isdst = -1 lets mktime decide daylight
  // saving.
  local.tm_year = 99, local.tm_mon = 11, local.tm_mday = 31;
  local.tm_hour = 12, local.tm_min = 30, local.tm_sec = 44, local.tm_isdst = -1;
  struct stat st {};
  ::stat(C("f.txt").c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, ::mktime(&local));
  EXPECT_EQ(dos.GetFileTime(99, got.time, got.date), kErrInvalidHandle);
  EXPECT_EQ(dos.SetFileTime(99, got.time, got.date), kErrInvalidHandle);
}

TEST_F(DosFileTime, HostTimesOutsideTheDosRangeAreClamped) {
  WriteHostFile(C("old.txt"), "x");
  WriteHostFile(C("future.txt"), "x");
  WriteHostFile(C("odd.txt"), "x");
  // By the standard DOS stamp layout, 1970 clamps to the earliest stamp, 1980-01-01 00:00:00 (date
  // 0x0021), and 2200 clamps to the latest, 2107-12-31 23:59:58 (date 0xFF9F, time 0xBF7D).
  SetHostTime(C("old.txt"), 0);                 // 1970
  SetHostTime(C("future.txt"), 7'258'118'400);  // 2200
  struct tm local {};
  local.tm_year = 110, local.tm_mon = 4, local.tm_mday = 5;
  local.tm_hour = 6, local.tm_min = 7, local.tm_sec = 9, local.tm_isdst = -1;
  SetHostTime(C("odd.txt"), ::mktime(&local));
  EXPECT_EQ(StampOf("C:\\OLD.TXT"), (DosStamp{0x0000, 0x0021}));
  EXPECT_EQ(StampOf("C:\\FUTURE.TXT"), (DosStamp{0xBF7D, 0xFF9F}));
  // A DOS time holds seconds in two-second steps, so 06:07:09 comes back as 06:07:08.
  EXPECT_EQ(StampOf("C:\\ODD.TXT"), PackDosStamp({2010, 5, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace ravex::platform::host
